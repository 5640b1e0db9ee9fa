#pragma once

// Shared helpers of the game's screens; each lands here with its first user.

// Writes the value as "%i" under section and key of a settings file.
void WriteIniInt(const char* pszSection, const char* pszKey, int nValue, const char* pszFile);

// The game's log call: only while logging is enabled; the line is cut to 512 bytes and written as text.
void GameLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

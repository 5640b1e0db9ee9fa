#pragma once

#include <cstddef>

// Room of the About text and of other texts built from a template, with the terminator.
#define FORMAT_TEXT_SIZE 512

// pszTemplate with its first "%s" replaced by pszText, taken literally: no other '%' sequence is
// read, so a data text can never pull arguments that were not passed. The result is cut to
// nOutSize - 1 bytes at a character boundary; false when it was cut (or nothing fits).
bool FormatWithOneText(char* pszOut, size_t nOutSize, const char* pszTemplate, const char* pszText);

// The About box: MSG_ABOUT with the version put in, under the default header, with OK.
void ShowAboutBox();

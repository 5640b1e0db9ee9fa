// Profile-file access for other parts of the stand-in (the registry file).
#pragma once

#include <string>

namespace trwin {
// The raw (trimmed, quotes kept) value of a key; false when the file, section or key is missing.
bool ProfileRead(const std::string& path, const std::string& section, const std::string& key, std::string* value);
// Sets a key; a null value deletes the key, a null key deletes the section.
bool ProfileWrite(const std::string& path, const std::string& section, const char* key, const char* value);
}  // namespace trwin

// Profile (INI) files with Windows' reading rules; every write replaces the file atomically.
#include "win32/internal/Common.h"
#include "win32/internal/Profile.h"

#include <cstring>
#include <vector>

namespace {

// Reads and writes INI text by loading the whole file into a list of classified lines, finding
// things by index and, for a write, changing the list and saving all of it. Untouched lines keep
// their text, so blank lines and layout survive an edit. g_profileMutex covers a write from load
// to save, so two threads cannot lose each other's change, while a reader needs it just for the
// load because it works on a private copy. The mutex is not recursive: code that holds it must not
// call another function here that takes it.
std::mutex g_profileMutex;

// '\n' is absent because Load has already split the text there.
const char* const kBlanks = " \t\r\v\f";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Save writes text alone; the other fields are derived from it. Replace a line through Classify
// instead of editing one field, or lookups and the saved file will disagree. A blank line has both
// flags false.
struct Line {
  std::string text;
  bool isSection = false;
  std::string name;   // section name or key (trimmed)
  std::string value;  // trimmed, quotes kept
  bool hasKey = false;
};

struct IniFile {
  std::vector<Line> lines;
  std::string eol = "\r\n";

  // Sorts a line into blank, section header or key, judged by its first non-blank character. A
  // line without '=' still counts as a key: its whole text becomes the name and its value is
  // empty.
  static Line Classify(const std::string& text) {
    Line l;
    l.text = text;
    std::string t = Trim(text);
    if (t.empty()) return l;
    if (t[0] == '[') {
      l.isSection = true;
      size_t close = t.find(']');
      // For "[Video]" close is 6, so five characters from index 1 give "Video". Without a closing
      // bracket the rest of the line is the name.
      l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      return l;
    }
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
    size_t eq = t.find('=');
    l.hasKey = true;
    l.name = Trim(t.substr(0, eq));
    if (eq != std::string::npos) l.value = Trim(t.substr(eq + 1));
    return l;
  }

  // Appends to lines, so it expects a fresh IniFile. When the file cannot be read it returns false
  // and leaves the list empty with CRLF endings, which is the state a newly written file starts
  // from.
  bool Load(const std::string& path) {
    std::string data;
    if (!trwin::ReadWholeFile(path, &data)) return false;
    // A file without CRLF keeps its LF endings when we write it back.
    if (!data.empty() && data.find("\r\n") == std::string::npos) eol.assign(1, '\n');
    size_t start = 0;
    // A final newline adds no empty line, because start then equals the size and the loop ends.
    // "a\r\nb" and "a\r\nb\r\n" both give two lines.
    while (start < data.size()) {
      size_t nl = data.find('\n', start);
      std::string text = data.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      lines.push_back(Classify(text));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    return true;
  }

  // Every line gets the same ending, the last one included, so a file with mixed endings comes out
  // uniform.
  bool Save(const std::string& path) const {
    std::string data;
    for (const Line& l : lines) data += l.text + eol;
    return trwin::WriteFileAtomically(path, data);
  }

  // Index of the first section header with that name, or -1. Names are trimmed here as they are
  // when stored, so a name read back is the name written, blanks or not.
  int FindSection(const std::string& name) const {
    const std::string wanted = Trim(name);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].isSection && trwin::EqualsNoCase(lines[i].name, wanted)) return (int)i;
    return -1;
  }

  // One past the last line of the section that starts at header.
  size_t SectionEnd(int header) const {
    // Blank lines before the next header count as part of this section, and an erase up to this
    // index removes them too.
    size_t i = (size_t)header + 1;
    while (i < lines.size() && !lines[i].isSection) ++i;
    return i;
  }

  // Accepts the -1 of a failed FindSection and passes it on, so the two calls can be chained
  // without a check. With duplicate keys the first one wins.
  int FindKey(int header, const std::string& key) const {
    if (header < 0) return -1;
    const std::string wanted = Trim(key);
    size_t end = SectionEnd(header);
    for (size_t i = (size_t)header + 1; i < end; ++i)
      if (lines[i].hasKey && trwin::EqualsNoCase(lines[i].name, wanted)) return (int)i;
    return -1;
  }

  // Where a new line of the section goes: after its last non-blank line.
  size_t InsertPoint(int header) const {
    // With a header at 0, a key at 1, a blank at 2 and the next header at 3, end goes from 3 to 2.
    // The new line lands before the blank, which keeps separating the sections. In an empty
    // section the result is header + 1.
    size_t end = SectionEnd(header);
    while (end > (size_t)header + 1 && Trim(lines[end - 1].text).empty()) --end;
    return end;
  }

  int AppendSection(const std::string& name) {
    // One blank line sets the new section apart, unless the file is empty or already ends in a
    // blank line.
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Classify(""));
    lines.push_back(Classify("[" + name + "]"));
    return (int)lines.size() - 1;
  }
};

// Removes one pair of matching quotes; a lone quote or a mismatched pair stays as it is.
// GetPrivateProfileStringA applies it, while ProfileRead and the section listing hand the quotes
// through.
std::string StripQuotes(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// Copies a double-NUL list; on overflow Windows returns size - 2 with the list cut and two NULs.
DWORD CopyList(const std::string& list, LPSTR buf, DWORD size) {
  if (!buf || size == 0) return 0;
  // Each entry in list already carries its own NUL, so one more byte ends the whole. "A" and "B"
  // make 4 characters, need 5 bytes and return 4. With size 4 the cut path copies 2 characters,
  // adds two NULs and returns 2.
  if (list.size() + 1 <= size) {
    memcpy(buf, list.data(), list.size());
    buf[list.size()] = 0;
    // An empty list has no entry NUL of its own, so the second terminator is written here if there
    // is room.
    if (list.empty() && size > 1) buf[1] = 0;
    return (DWORD)list.size();
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  memcpy(buf, list.data(), size - 2);
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

// Null counts as having no line break, so optional arguments can be passed without a check.
bool HasLineBreak(const char* s) { return s && (strchr(s, '\n') || strchr(s, '\r')); }

}  // namespace

namespace trwin {

// Returns false for a missing file, section or key and leaves *value untouched then.
bool ProfileRead(const std::string& path, const std::string& section, const std::string& key, std::string* value) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  IniFile ini;
  if (!ini.Load(path)) return false;
  int k = ini.FindKey(ini.FindSection(section), key);
  if (k < 0) return false;
  *value = ini.lines[(size_t)k].value;
  return true;
}

// A null key removes the section, a null value removes the key, and otherwise the value is set,
// creating the section and key as needed. Removing something that does not exist succeeds without
// writing the file, so a caller who must report a missing key has to look first, as
// RegDeleteValueA does.
bool ProfileWrite(const std::string& path, const std::string& section, const char* key, const char* value) {
  std::lock_guard<std::mutex> lock(g_profileMutex);
  IniFile ini;
  ini.Load(path);
  int header = ini.FindSection(section);
  if (!key) {
    if (header < 0) return true;
    ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + (long)ini.SectionEnd(header));
  } else if (!value) {
    int k = ini.FindKey(header, key);
    if (k < 0) return true;
    ini.lines.erase(ini.lines.begin() + k);
  } else {
    // Appending the section first gives FindKey and InsertPoint a valid header to work from.
    if (header < 0) header = ini.AppendSection(section);
    int k = ini.FindKey(header, key);
    if (k >= 0) {
      // The key keeps the spelling it already had.
      ini.lines[(size_t)k] = IniFile::Classify(ini.lines[(size_t)k].name + "=" + value);
    } else {
      ini.lines.insert(ini.lines.begin() + (long)ini.InsertPoint(header),
                       IniFile::Classify(std::string(key) + "=" + value));
    }
  }
  return ini.Save(path);
}

}  // namespace trwin

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  // The early return also keeps nSize - 1 below from wrapping around.
  if (!lpReturnedString || nSize == 0) return 0;
  // Readers fall back to win.ini when no file is named; the writers below refuse a null name
  // instead.
  std::string path = trwin::ToPosixPath(lpFileName ? lpFileName : "win.ini");
  IniFile ini;
  {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    ini.Load(path);
  }
  // A null section lists the section names and a null key lists the keys of one section. The
  // section test comes first, so with both null the sections are listed.
  if (!lpAppName || !lpKeyName) {
    std::string list;
    if (!lpAppName) {
      for (const Line& l : ini.lines)
        if (l.isSection) list += l.name + '\0';
    } else {
      int header = ini.FindSection(lpAppName);
      if (header >= 0) {
        size_t end = ini.SectionEnd(header);
        for (size_t i = (size_t)header + 1; i < end; ++i)
          if (ini.lines[i].hasKey) list += ini.lines[i].name + '\0';
      }
    }
    return CopyList(list, lpReturnedString, nSize);
  }
  std::string value;
  int k = ini.FindKey(ini.FindSection(lpAppName), lpKeyName);
  if (k >= 0) {
    value = StripQuotes(ini.lines[(size_t)k].value);
  } else {
    // Windows drops the default's trailing blanks.
    value = lpDefault ? lpDefault : "";
    size_t e = value.find_last_not_of(' ');
    value.resize(e == std::string::npos ? 0 : e + 1);
  }
  // A value that does not fit is cut to nSize - 1 characters, and the return value is the length
  // after the cut, without the NUL.
  size_t n = value.size() < nSize - 1 ? value.size() : nSize - 1;
  memcpy(lpReturnedString, value.data(), n);
  lpReturnedString[n] = 0;
  return (DWORD)n;
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return (UINT)nDefault;
  char buf[1024];
  DWORD len = GetPrivateProfileStringA(lpAppName, lpKeyName, "", buf, sizeof buf, lpFileName);
  // An empty value gives the default just as a missing key does; text without digits does not, and
  // reads as 0.
  if (len == 0) return (UINT)nDefault;
  // An optional sign and decimal digits; "0x10" reads as 0, "12ab" as 12, "abc" as 0.
  const char* p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10u + (uint32_t)(*p++ - '0');
  // Unsigned arithmetic wraps instead of overflowing, so "-5" returns 0xFFFFFFFB, which is -5 once
  // cast to INT.
  return negative ? 0u - v : v;
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  if (!lpAppName) {
    lpReturnedString[0] = 0;
    return 0;
  }
  IniFile ini;
  {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    ini.Load(trwin::ToPosixPath(lpFileName ? lpFileName : "win.ini"));
  }
  std::string list;
  int header = ini.FindSection(lpAppName);
  if (header >= 0) {
    size_t end = ini.SectionEnd(header);
    for (size_t i = (size_t)header + 1; i < end; ++i) {
      const Line& l = ini.lines[i];
      if (!l.hasKey) continue;
      list += l.name;
      // The test looks at the original text because an empty value alone cannot tell "key=" from
      // "key". Blanks around '=' are gone by now: "a = 1" is listed as "a=1".
      if (l.text.find('=') != std::string::npos) list += "=" + l.value;
      list += '\0';
    }
  }
  return CopyList(list, lpReturnedString, nSize);
}

// Checks the arguments and leaves the edit to ProfileWrite, where a null key or string means
// removal. '=' is refused in a key because key "a=b" with value "c" would be read back as key "a"
// with value "b=c".
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName || !lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A line break would let a value write other keys or sections into the file.
  if (HasLineBreak(lpAppName) || HasLineBreak(lpKeyName) || HasLineBreak(lpString) ||
      (lpKeyName && strchr(lpKeyName, '='))) {
    trwin::Log("WritePrivateProfileStringA refused a name or value with a line break");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!trwin::ProfileWrite(trwin::ToPosixPath(lpFileName), Trim(lpAppName), lpKeyName ? Trim(lpKeyName).c_str() : nullptr,
                           lpString)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName || !lpFileName || HasLineBreak(lpAppName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = trwin::ToPosixPath(lpFileName);
  std::lock_guard<std::mutex> lock(g_profileMutex);
  IniFile ini;
  ini.Load(path);
  int header = ini.FindSection(Trim(lpAppName));
  // header stays usable after the erase: it is now the position where the section stood, and the
  // new one goes back in there.
  if (header >= 0) ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + (long)ini.SectionEnd(header));
  // A null string leaves the section removed, while an empty one keeps a header without keys.
  if (lpString) {
    std::vector<Line> body;
    for (const char* p = lpString; *p; p += strlen(p) + 1) {
      if (HasLineBreak(p)) {
        // Returning here leaves the file as it was, because the erase above has changed just the
        // list in memory.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      body.push_back(IniFile::Classify(p));
    }
    size_t at;
    if (header >= 0) {
      std::string sHeader(1, '[');
      sHeader += Trim(lpAppName);
      sHeader += ']';
      ini.lines.insert(ini.lines.begin() + header, IniFile::Classify(sHeader));
      at = (size_t)header + 1;
    } else {
      at = (size_t)ini.AppendSection(Trim(lpAppName)) + 1;
    }
    ini.lines.insert(ini.lines.begin() + (long)at, body.begin(), body.end());
  }
  if (!ini.Save(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

// trani: compiles an animation source into an ANI item.
//   trani SOURCE.anitxt OUT.ANI
//
// Source: one statement a line, '#' starts a comment.
//   flags N                 the header's animation flags (default 0)
//   imageset NAME           the image-set name kept in the header (default none)
//   record KEY=VALUE ...    one record, in order; every key is optional:
//     image=none|next|prev|set|first|last|add|sub or 0..7
//     advance=next|ifframe|iffirst|iflast|ifsecond|ifpenultimate|stay|goto1|restart|finish or 0..9
//     motion=none|offset|move|place or 0..3
//     arg=N duration=N value=N x=N y=N last=N   (x and y are the motion's; -32768..32767, last 0..65535)
//     steps                 the duration counts steps, not ms
//     positional            the sound plays at the object's x
//     ifdrawn               the sound plays only when the object was drawn
//     sounds=NAME,NAME...   the names the record picks its sound from
//
// Item: a 32-byte header (32, 0, flags, record count, name length, three zeros), the image-set
// name without terminator, then 20 bytes a record (u16 flags, i16 image, advance, motion, arg,
// duration, value, x, y, u16 last), each record with sounds followed by its names and a NUL.
// Everything little-endian.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kFlagSteps = 0x1;
constexpr uint16_t kFlagSounds = 0x2;
constexpr uint16_t kFlagPositional = 0x4;
constexpr uint16_t kFlagIfDrawn = 0x8;
constexpr size_t kMaxSoundName = 127;

struct Record {
  uint16_t wFlags = 0;
  int nImage = 0, nAdvance = 0, nMotion = 0, nArg = 0, nDuration = 0, nValue = 0, nX = 0, nY = 0, nLast = 0;
  std::vector<std::string> sounds;
};

struct Source {
  uint32_t dwFlags = 0;
  std::string sImageSet;
  std::vector<Record> records;
};

const std::map<std::string, int> kImageOps = {{"none", 0}, {"next", 1}, {"prev", 2}, {"set", 3},
                                              {"first", 4}, {"last", 5}, {"add", 6},  {"sub", 7}};
const std::map<std::string, int> kAdvanceRules = {
    {"next", 0},           {"ifframe", 1}, {"iffirst", 2}, {"iflast", 3},   {"ifsecond", 4},
    {"ifpenultimate", 5},  {"stay", 6},    {"goto1", 7},   {"restart", 8}, {"finish", 9}};
const std::map<std::string, int> kMotionOps = {{"none", 0}, {"offset", 1}, {"move", 2}, {"place", 3}};

bool ParseInt(const std::string& s, long nMin, long nMax, int* pnOut) {
  if (s.empty()) return false;
  errno = 0;
  char* pEnd = nullptr;
  long n = std::strtol(s.c_str(), &pEnd, 0);
  if (errno != 0 || *pEnd != '\0' || n < nMin || n > nMax) return false;
  *pnOut = (int)n;
  return true;
}

bool ParseNamed(const std::string& s, const std::map<std::string, int>& names, int nMax, int* pnOut) {
  auto it = names.find(s);
  if (it != names.end()) {
    *pnOut = it->second;
    return true;
  }
  return ParseInt(s, 0, nMax, pnOut);
}

// A sound name must survive the reader's split: no byte of 33 or less, of 128 or more, or a comma.
bool IsSoundName(const std::string& s) {
  if (s.empty() || s.size() > kMaxSoundName) return false;
  for (unsigned char c : s)
    if (c <= 33 || c >= 128 || c == ',') return false;
  return true;
}

bool ParseRecord(std::istringstream& words, Record* pRec, std::string* psError) {
  std::string sWord;
  while (words >> sWord) {
    if (sWord == "steps") { pRec->wFlags |= kFlagSteps; continue; }
    if (sWord == "positional") { pRec->wFlags |= kFlagPositional; continue; }
    if (sWord == "ifdrawn") { pRec->wFlags |= kFlagIfDrawn; continue; }
    const size_t nEq = sWord.find('=');
    if (nEq == std::string::npos) {
      *psError = "unknown word '" + sWord + "'";
      return false;
    }
    const std::string sKey = sWord.substr(0, nEq), sValue = sWord.substr(nEq + 1);
    bool bOk = true;
    if (sKey == "image") bOk = ParseNamed(sValue, kImageOps, 7, &pRec->nImage);
    else if (sKey == "advance") bOk = ParseNamed(sValue, kAdvanceRules, 9, &pRec->nAdvance);
    else if (sKey == "motion") bOk = ParseNamed(sValue, kMotionOps, 3, &pRec->nMotion);
    else if (sKey == "arg") bOk = ParseInt(sValue, -32768, 32767, &pRec->nArg);
    else if (sKey == "duration") bOk = ParseInt(sValue, -32768, 32767, &pRec->nDuration);
    else if (sKey == "value") bOk = ParseInt(sValue, -32768, 32767, &pRec->nValue);
    else if (sKey == "x") bOk = ParseInt(sValue, -32768, 32767, &pRec->nX);
    else if (sKey == "y") bOk = ParseInt(sValue, -32768, 32767, &pRec->nY);
    else if (sKey == "last") bOk = ParseInt(sValue, 0, 65535, &pRec->nLast);
    else if (sKey == "sounds") {
      std::string sName;
      std::istringstream names(sValue);
      while (std::getline(names, sName, ',')) {
        if (!IsSoundName(sName)) {
          *psError = "bad sound name '" + sName + "'";
          return false;
        }
        pRec->sounds.push_back(sName);
      }
      if (pRec->sounds.empty()) bOk = false;
      pRec->wFlags |= kFlagSounds;
    } else {
      *psError = "unknown key '" + sKey + "'";
      return false;
    }
    if (!bOk) {
      *psError = "bad value in '" + sWord + "'";
      return false;
    }
  }
  return true;
}

bool ParseSource(std::istream& in, const std::string& sPath, Source* pSrc) {
  std::string sLine;
  int nLine = 0;
  bool bHaveFlags = false, bHaveSet = false;
  while (std::getline(in, sLine)) {
    nLine++;
    const size_t nHash = sLine.find('#');
    if (nHash != std::string::npos) sLine.erase(nHash);
    std::istringstream words(sLine);
    std::string sKeyword;
    if (!(words >> sKeyword)) continue;
    std::string sError;
    if (sKeyword == "flags" && !bHaveFlags) {
      std::string sValue, sExtra;
      if (!(words >> sValue) || (words >> sExtra)) {
        sError = "flags takes one number";
      } else {
        errno = 0;
        char* pEnd = nullptr;
        const unsigned long v = std::strtoul(sValue.c_str(), &pEnd, 0);
        if (errno != 0 || *pEnd != '\0' || sValue[0] == '-' || v > 0xFFFFFFFFul) sError = "bad flags";
        else pSrc->dwFlags = (uint32_t)v;
      }
      bHaveFlags = true;
    } else if (sKeyword == "imageset" && !bHaveSet) {
      std::string sExtra;
      if (!(words >> pSrc->sImageSet) || (words >> sExtra)) sError = "imageset takes one name";
      bHaveSet = true;
    } else if (sKeyword == "record") {
      Record rec;
      if (ParseRecord(words, &rec, &sError)) pSrc->records.push_back(rec);
    } else {
      sError = "unknown or repeated statement '" + sKeyword + "'";
    }
    if (!sError.empty()) {
      std::fprintf(stderr, "trani: %s:%d: %s\n", sPath.c_str(), nLine, sError.c_str());
      return false;
    }
  }
  if (pSrc->records.empty()) {
    std::fprintf(stderr, "trani: %s: an animation needs at least one record\n", sPath.c_str());
    return false;
  }
  return true;
}

void PutU16(std::vector<uint8_t>& out, int n) {
  out.push_back((uint8_t)(n & 0xFF));
  out.push_back((uint8_t)((n >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t n) {
  for (int i = 0; i < 4; i++) out.push_back((uint8_t)(n >> (8 * i)));
}

std::vector<uint8_t> Encode(const Source& src) {
  std::vector<uint8_t> out;
  PutU32(out, 32);
  PutU32(out, 0);
  PutU32(out, src.dwFlags);
  PutU32(out, (uint32_t)src.records.size());
  PutU32(out, (uint32_t)src.sImageSet.size());
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  out.insert(out.end(), src.sImageSet.begin(), src.sImageSet.end());
  for (const Record& r : src.records) {
    PutU16(out, r.wFlags);
    PutU16(out, r.nImage);
    PutU16(out, r.nAdvance);
    PutU16(out, r.nMotion);
    PutU16(out, r.nArg);
    PutU16(out, r.nDuration);
    PutU16(out, r.nValue);
    PutU16(out, r.nX);
    PutU16(out, r.nY);
    PutU16(out, r.nLast);
    if (r.wFlags & kFlagSounds) {
      for (size_t i = 0; i < r.sounds.size(); i++) {
        if (i) out.push_back(' ');
        out.insert(out.end(), r.sounds[i].begin(), r.sounds[i].end());
      }
      out.push_back(0);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trani SOURCE.anitxt OUT.ANI\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "trani: cannot read %s\n", argv[1]);
    return 1;
  }
  Source src;
  if (!ParseSource(in, argv[1], &src)) return 1;
  const std::vector<uint8_t> bytes = Encode(src);
  // Written beside the target and renamed, so a failed run never leaves half an item behind.
  const std::string sTemp = std::string(argv[2]) + ".tmp";
  std::FILE* f = std::fopen(sTemp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "trani: cannot write %s\n", sTemp.c_str());
    return 1;
  }
  const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !bWritten || std::rename(sTemp.c_str(), argv[2]) != 0) {
    std::remove(sTemp.c_str());
    std::fprintf(stderr, "trani: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

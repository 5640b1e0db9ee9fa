// rezpack: packs a folder tree into a REZ archive that the engine's CRezMgr reads.
//
//   rezpack <input-folder> <output-file>
//
// Every folder becomes a directory and every file an item named by its stem, typed by its
// extension. The output depends only on the tree's names and bytes: entries are taken in byte
// order of their names, sub-directory records before item records, and every time stamp is 0.
// Entries whose names begin with "." are left out (.gitkeep and the like). Names the reader could
// not resolve are refused with the offending path and exit status 1, and no archive is written.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds the whole archive in memory and writes it out in one go. Scan turns the folder tree into
// Dir and Item records and collects every refusal in g_errors. If there are none, WriteData
// appends the file contents after a reserved header and notes each position; WriteBlocks then
// appends the directory blocks, which need those positions, and WriteHeader fills in the reserved
// bytes last, once the root block's place is known. WriteFile is reached only while g_errors is
// still empty.
const size_t kHeaderSize = 168;
const size_t kMaxPath = 1023;  // the reader refuses paths of this length or more
const uint32_t kRootTime = 64;
const uint32_t kFirstItemId = 10000000;
const char kBanner[] = "Tinselrail resource archive";

// Scan fills in the names, type, path and size; dwPos stays 0 until WriteData has placed the
// bytes. sFileName keeps the full name for messages only.
struct Item {
  std::string sFileName;
  std::string sName;  // stem, as stored
  uint32_t dwType = 0;
  fs::path path;
  uint64_t qwSize = 0;
  uint32_t dwPos = 0;
};

// The block position and size are set by WriteBlocks, and a parent's record needs those of its
// subs. The root is the one Dir whose sName is empty.
struct Dir {
  std::string sName;
  std::vector<Dir> subs;
  std::vector<Item> items;
  uint32_t dwBlockPos = 0;
  uint32_t dwBlockSize = 0;
};

// Refusals are collected rather than ending the scan, so one run can report many bad names. A
// single entry is enough to prevent the archive.
std::vector<std::string> g_errors;

void Refuse(const fs::path& path, const std::string& sWhy) { g_errors.push_back(path.string() + ": " + sWhy); }

// The reader's name characters: blank to ".", digits and ASCII letters.
bool IsNameChar(unsigned char c) {
  return (c >= 32 && c <= 46) || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Changes ASCII letters only and does not depend on the locale; other bytes pass through
// unchanged.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return s;
}

// Packs the extension into one number with its last character in the lowest byte: "wav" becomes
// 0x574156. Four characters fill the 32 bits, which is why CheckItemName refuses longer ones.
uint32_t TypeKey(const std::string& sExt) {
  uint32_t dwKey = 0;
  for (char c : Upper(sExt)) dwKey = (dwKey << 8) | (unsigned char)c;
  return dwKey;
}

// The root's path is empty, so top-level names get no leading backslash.
std::string Join(const std::string& sParent, const std::string& sName) {
  return sParent.empty() ? sName : sParent + "\\" + sName;
}

// Folder names make image-set names ("GAME_BUTTONS_OK"), which are looked up case-sensitively and
// split at "_": capitals and digits only, and never one character (the reader would not resolve
// a top folder of one character in an item path).
void CheckFolderName(const std::string& sName, const fs::path& path) {
  // Both checks can report the same folder, but the break below keeps bad characters to one
  // message. Scan still descends into a refused folder, so problems inside it are reported as
  // well.
  if (sName.size() < 2) Refuse(path, "folder names need at least two characters");
  for (unsigned char c : sName) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      Refuse(path, "folder names may hold only capitals A-Z and digits");
      break;
    }
  }
}

// Splits at the last dot, so "A.B.WAV" has the stem "A.B" and the type WAV. pItem is filled only
// when every check passes; the checks after the first go on past a failure so that all problems of
// a name are listed.
bool CheckItemName(const std::string& sFileName, const fs::path& path, Item* pItem) {
  size_t nDot = sFileName.rfind('.');
  if (nDot == std::string::npos || nDot + 1 == sFileName.size()) {
    Refuse(path, "file has no extension (an item without a type cannot be found)");
    return false;
  }
  std::string sStem = sFileName.substr(0, nDot), sExt = sFileName.substr(nDot + 1);
  bool bOk = true;
  if (sExt.size() > 4) {
    Refuse(path, "extension longer than four characters");
    bOk = false;
  }
  for (unsigned char c : sExt) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      Refuse(path, "extension may hold only letters and digits");
      bOk = false;
      break;
    }
  }
  for (unsigned char c : sStem) {
    if (!IsNameChar(c)) {
      Refuse(
          path,
          "name holds a character that separates archive paths (allowed: letters, digits, blank and !\"#$%&'()*+,-.)");
      bOk = false;
      break;
    }
  }
  if (!bOk) return false;
  pItem->sFileName = sFileName;
  pItem->sName = sStem;
  pItem->dwType = TypeKey(sExt);
  return true;
}

// Fills pDir from one folder and calls itself for each subfolder. ancestors holds the resolved
// paths of the folders now being scanned, from the root down to the parent; sArchivePath is the
// same route as the archive will spell it.
void Scan(const fs::path& folder, const std::string& sArchivePath, std::vector<fs::path>& ancestors, Dir* pDir) {
  std::error_code ec;
  fs::path real = fs::canonical(folder, ec);
  if (ec) {
    Refuse(folder, "cannot read: " + ec.message());
    return;
  }
  // Only the folders above this one are compared, so a link to a folder elsewhere in the tree is
  // packed as a second copy, while a link back to a parent would recurse without end.
  if (std::find(ancestors.begin(), ancestors.end(), real) != ancestors.end()) {
    Refuse(folder, "folder link loops back to a folder that contains it");
    return;
  }
  std::vector<fs::directory_entry> entries;
  // Both the constructor and increment report through ec instead of throwing. A listing that
  // breaks off midway is refused below and not packed in part.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) {
    Refuse(folder, "cannot list folder: " + ec.message());
    return;
  }
  // The order in which a directory iterator yields entries is unspecified; sorting is what makes
  // the output repeatable.
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  });

  // Pushed only after the early returns above, so the pop at the end always removes this folder's
  // own entry.
  ancestors.push_back(real);
  for (const fs::directory_entry& entry : entries) {
    const fs::path& path = entry.path();
    std::string sFileName = path.filename().string();
    if (sFileName.empty() || sFileName[0] == '.') continue;
    std::string sPath = Join(sArchivePath, sFileName);
    if (sPath.size() >= kMaxPath) {
      Refuse(path, "archive path of " + std::to_string(sPath.size()) + " characters (at most 1022 are found)");
      continue;
    }
    fs::file_status st = entry.status(ec);
    if (ec) {
      Refuse(path, "cannot read: " + ec.message());
      continue;
    }
    if (fs::is_directory(st)) {
      CheckFolderName(sFileName, path);
      // Compares with the siblings accepted so far, so of two clashing folders the later one in
      // sort order is named.
      for (const Dir& other : pDir->subs) {
        if (Upper(other.sName) == Upper(sFileName))
          Refuse(path, "folder collides with \"" + other.sName + "\" without regard to case");
      }
      Dir sub;
      sub.sName = sFileName;
      Scan(path, sPath, ancestors, &sub);
      pDir->subs.push_back(std::move(sub));
    } else if (fs::is_regular_file(st)) {
      Item item;
      if (!CheckItemName(sFileName, path, &item)) continue;
      for (const Item& other : pDir->items) {
        // The type belongs to the identity: OK.WAV clashes with ok.wav but not with OK.PCX.
        if (other.dwType == item.dwType && Upper(other.sName) == Upper(item.sName))
          Refuse(path, "file collides with \"" + other.sFileName + "\" without regard to case");
      }
      item.path = path;
      // The size is fixed here, and WriteData later checks that the file still has exactly this
      // many bytes.
      item.qwSize = fs::file_size(path, ec);
      if (ec) {
        Refuse(path, "cannot read: " + ec.message());
        continue;
      }
      pDir->items.push_back(std::move(item));
    } else {
      Refuse(path, "neither a file nor a folder");
    }
  }
  ancestors.pop_back();
}

// Appends the number with its lowest byte first, whatever the machine's own byte order: 168
// becomes A8 00 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t dw) {
  for (int i = 0; i < 4; i++) out.push_back((uint8_t)(dw >> (8 * i)));
}

// Overwrites four bytes in place and does not grow the buffer, so out must already reach nOff + 4.
void SetU32(std::vector<uint8_t>& out, size_t nOff, uint32_t dw) {
  for (int i = 0; i < 4; i++) out[nOff + i] = (uint8_t)(dw >> (8 * i));
}

void PutString(std::vector<uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// Positions and sizes are stored in 32 bits, so the total may not pass 0xFFFFFFFF. The casts to
// uint32_t in the two writers rely on this check being made first.
bool FitsArchive(const std::vector<uint8_t>& out, uint64_t qwMore) { return out.size() + qwMore <= 0xFFFFFFFFull; }

// Appends a folder's own files first and then those of its subfolders. It stops at the first
// failure, having recorded the reason through Refuse.
bool WriteData(Dir* pDir, std::vector<uint8_t>& out) {
  for (Item& item : pDir->items) {
    if (item.qwSize == 0) continue;  // empty items keep position 0
    if (!FitsArchive(out, item.qwSize)) {
      Refuse(item.path, "archive would exceed 4 GiB");
      return false;
    }
    std::ifstream in(item.path, std::ios::binary);
    size_t nStart = out.size();
    out.resize(nStart + item.qwSize);
    // The read fails if the file has become shorter, and the peek finds a further byte if it has
    // grown. Either would leave the recorded size wrong.
    if (!in.read(reinterpret_cast<char*>(out.data() + nStart), (std::streamsize)item.qwSize) ||
        in.peek() != std::char_traits<char>::eof()) {
      Refuse(item.path, "cannot read the file, or it changed while packing");
      return false;
    }
    item.dwPos = (uint32_t)nStart;
  }
  for (Dir& sub : pDir->subs) {
    if (!WriteData(&sub, out)) return false;
  }
  return true;
}

// Children's blocks come before their parent's, so the root block ends the file.
bool WriteBlocks(Dir* pDir, std::vector<uint8_t>& out) {
  for (Dir& sub : pDir->subs) {
    if (!WriteBlocks(&sub, out)) return false;
  }
  std::vector<uint8_t> block;
  // A folder record takes 16 bytes plus the name and its zero: 21 for "GAME". The leading number,
  // 1 here and 0 for items, tells the two kinds apart.
  for (const Dir& sub : pDir->subs) {
    PutU32(block, 1);
    PutU32(block, sub.dwBlockPos);
    PutU32(block, sub.dwBlockSize);
    PutU32(block, 0);
    PutString(block, sub.sName);
  }
  // Numbering starts afresh in every block: each folder's first item gets 10000000, its second
  // 10000001.
  uint32_t dwId = kFirstItemId;
  // An item record takes seven numbers, the name with its zero and one more zero byte for the
  // empty description: 28 + 3 + 1 = 32 bytes for "OK".
  for (const Item& item : pDir->items) {
    PutU32(block, 0);
    PutU32(block, item.dwPos);
    PutU32(block, (uint32_t)item.qwSize);
    PutU32(block, 0);
    PutU32(block, dwId++);
    PutU32(block, item.dwType);
    PutU32(block, 0);  // no keys
    PutString(block, item.sName);
    PutString(block, "");  // no description
  }
  if (!FitsArchive(out, block.size())) {
    Refuse(pDir->sName.empty() ? fs::path("(root)") : fs::path(pDir->sName), "archive would exceed 4 GiB");
    return false;
  }
  // Taken only now, because the children's blocks above have already lengthened out.
  pDir->dwBlockPos = (uint32_t)out.size();
  pDir->dwBlockSize = (uint32_t)block.size();
  out.insert(out.end(), block.begin(), block.end());
  return true;
}

// Raises the two counters to the longest stored folder and item names in the tree; the caller must
// start them at 0.
void Longest(const Dir& dir, size_t* pnDir, size_t* pnItem) {
  *pnDir = std::max(*pnDir, dir.sName.size());
  for (const Item& item : dir.items) *pnItem = std::max(*pnItem, item.sName.size());
  for (const Dir& sub : dir.subs) Longest(sub, pnDir, pnItem);
}

// Fills the first 168 bytes, which must already exist. The text part takes bytes 0 to 126, ten
// 32-bit numbers follow from 127 to 166, and one byte at 167 completes kHeaderSize. The numbers
// are not aligned, so they go through SetU32.
void WriteHeader(std::vector<uint8_t>& out, const Dir& root, uint32_t dwDataEnd) {
  std::string sBanner(kBanner);
  // Brings the banner to exactly 60 bytes, which the memcpy below counts on.
  sBanner.resize(60, ' ');
  out[0] = 13;
  out[1] = 10;
  memcpy(&out[2], sBanner.data(), 60);
  out[62] = 13;
  out[63] = 10;
  memset(&out[64], ' ', 60);  // no title
  out[124] = 13;
  out[125] = 10;
  out[126] = 26;
  size_t nDir = 0, nItem = 0;
  Longest(root, &nDir, &nItem);
  SetU32(out, 127, 1);
  SetU32(out, 131, root.dwBlockPos);
  SetU32(out, 135, root.dwBlockSize);
  SetU32(out, 139, kRootTime);
  SetU32(out, 143, dwDataEnd);
  SetU32(out, 147, 0);
  SetU32(out, 151, 0);
  // One more than the longest name leaves room for its terminating zero.
  SetU32(out, 155, (uint32_t)nDir + 1);
  SetU32(out, 159, (uint32_t)nItem + 1);
  SetU32(out, 163, 0);
  out[167] = 1;
}

// Written beside the target and renamed over it, so a failed run never leaves half an archive.
bool WriteFile(const std::string& sOut, const std::vector<uint8_t>& bytes) {
  std::string sTemp = sOut + ".tmp";
  FILE* f = fopen(sTemp.c_str(), "wb");
  if (!f) {
    std::cerr << "rezpack: " << sOut << ": cannot write: " << strerror(errno) << "\n";
    return false;
  }
  bool bOk = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so its result counts too. It stands before bOk in
  // the condition so that the file is closed even after a failed fwrite.
  bOk = (fclose(f) == 0) && bOk;
  if (!bOk || rename(sTemp.c_str(), sOut.c_str()) != 0) {
    std::cerr << "rezpack: " << sOut << ": cannot write: " << strerror(errno) << "\n";
    remove(sTemp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: rezpack <input-folder> <output-file>\n";
    return 2;
  }
  fs::path input(argv[1]);
  std::error_code ec;
  if (!fs::is_directory(input, ec)) {
    std::cerr << "rezpack: " << argv[1] << ": not a folder\n";
    return 1;
  }

  Dir root;
  std::vector<fs::path> ancestors;
  Scan(input, "", ancestors, &root);
  // Reserving the header first makes every out.size() a true file offset: the first non-empty file
  // starts at 168.
  std::vector<uint8_t> out(kHeaderSize, 0);
  if (g_errors.empty() && WriteData(&root, out)) {
    uint32_t dwDataEnd = (uint32_t)out.size();
    if (WriteBlocks(&root, out)) WriteHeader(out, root, dwDataEnd);
  }
  // Tested after the writing steps as well, since WriteData and WriteBlocks report their failures
  // through the same list.
  if (!g_errors.empty()) {
    for (const std::string& s : g_errors) std::cerr << "rezpack: " << s << "\n";
    std::cerr << "rezpack: no archive written\n";
    return 1;
  }
  return WriteFile(argv[2], out) ? 0 : 1;
}

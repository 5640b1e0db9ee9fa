/*
 * Turns a tree of TestRec values, made with TestDir and TestItem, into the bytes of an archive.
 * Build reserves the header, lets WriteDir append the tree depth first, and then fills in the
 * header, because the root block's position and size are known only at the end. Numbers are stored
 * little-endian and positions count from the start of the image. SetU32, GetU32 and BlockOf let a
 * test find and alter fields afterwards.
 */
#pragma once

// Builds archive images record by record, in the order given, so tests can make what rezpack
// refuses to write: duplicate names, chosen record orders, shared or looping blocks. Each
// directory's sub-trees come first, then its items' data, then its block (the reader needs no
// more order than that).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One record. Directories use children; items use dwType, sData and dwKeys, which is a count of
// keys.
struct TestRec {
  bool bDir = false;
  std::string sName;
  uint32_t dwType = 0;
  std::string sData;
  std::vector<TestRec> children;
  uint32_t dwKeys = 0;  // item keys, written as zeros
};

inline TestRec TestDir(std::string sName, std::vector<TestRec> children = {}) {
  TestRec r;
  r.bDir = true;
  r.sName = std::move(sName);
  r.children = std::move(children);
  return r;
}

inline TestRec TestItem(std::string sName, uint32_t dwType, std::string sData = "") {
  TestRec r;
  r.sName = std::move(sName);
  r.dwType = dwType;
  r.sData = std::move(sData);
  return r;
}

// Works at unaligned offsets such as 127. The image must already hold four bytes from nOff, since
// nothing is resized or checked here.
inline void SetU32(std::vector<uint8_t>& image, size_t nOff, uint32_t dw) {
  for (int i = 0; i < 4; i++) image[nOff + i] = (uint8_t)(dw >> (8 * i));
}

inline uint32_t GetU32(const std::vector<uint8_t>& image, size_t nOff) {
  // Each byte is widened before shifting; otherwise it would be promoted to a signed int, and a
  // high byte of 0x80 or more would reach the sign bit.
  return (uint32_t)image[nOff] | ((uint32_t)image[nOff + 1] << 8) | ((uint32_t)image[nOff + 2] << 16) |
         ((uint32_t)image[nOff + 3] << 24);
}

class CRezImageBuilder {
public:
  explicit CRezImageBuilder(std::string sTitle = "") : m_sTitle(std::move(sTitle)) {}

  std::vector<uint8_t> Build(const std::vector<TestRec>& root) {
    // The header's 168 bytes come first so that m_image.size() is already the final offset of
    // whatever is appended next.
    m_image.assign(168, 0);
    uint32_t dwRootSize = 0;
    uint32_t dwRootPos = WriteDir(root, &dwRootSize);
    m_image[0] = 13;
    m_image[1] = 10;
    memset(&m_image[2], ' ', 60);
    m_image[62] = 13;
    m_image[63] = 10;
    memset(&m_image[64], ' ', 60);
    memcpy(&m_image[64], m_sTitle.data(), m_sTitle.size() < 60 ? m_sTitle.size() : 60);
    m_image[124] = 13;
    m_image[125] = 10;
    m_image[126] = 26;
    SetU32(m_image, 127, 1);
    SetU32(m_image, 131, dwRootPos);
    SetU32(m_image, 135, dwRootSize);
    SetU32(m_image, 139, 64);
    SetU32(m_image, 143, dwRootPos);
    m_image[167] = 1;
    return m_image;
  }

  // Offset of the block that the last Build wrote for the directory at this path of names
  // ("" is the root), or 0.
  uint32_t BlockOf(const std::string& sPath) const {
    for (const auto& b : m_blocks)
      if (b.first == sPath) return b.second;
    return 0;
  }

private:
  // Returns the block's position and stores its size in pdwSize, the two numbers the parent's
  // record needs; hence children are written before their parent.
  uint32_t WriteDir(const std::vector<TestRec>& recs, uint32_t* pdwSize, const std::string& sPath = "") {
    std::vector<uint32_t> subPos, subSize;
    for (const TestRec& r : recs) {
      if (!r.bDir) continue;
      uint32_t dwSize = 0;
      subPos.push_back(WriteDir(r.children, &dwSize, sPath.empty() ? r.sName : sPath + "\\" + r.sName));
      subSize.push_back(dwSize);
    }
    std::vector<uint32_t> itemPos;
    for (const TestRec& r : recs) {
      if (r.bDir) continue;
      // Empty items get position 0 and add no bytes.
      itemPos.push_back(r.sData.empty() ? 0 : (uint32_t)m_image.size());
      m_image.insert(m_image.end(), r.sData.begin(), r.sData.end());
    }
    std::vector<uint8_t> block;
    size_t nSub = 0, nItem = 0;
    uint32_t dwId = 10000000;
    for (const TestRec& r : recs) {
      // A directory record takes 16 bytes plus the name and its NUL, so INFO takes 21. An item
      // record takes 28 plus the name, two NULs and four bytes per key, so CONFIG takes 36.
      if (r.bDir) {
        Put(block, 1);
        Put(block, subPos[nSub]);
        Put(block, subSize[nSub]);
        Put(block, 0);
        nSub++;
      } else {
        Put(block, 0);
        Put(block, itemPos[nItem++]);
        Put(block, (uint32_t)r.sData.size());
        Put(block, 0);
        Put(block, dwId++);
        Put(block, r.dwType);
        Put(block, r.dwKeys);
      }
      block.insert(block.end(), r.sName.begin(), r.sName.end());
      block.push_back(0);
      if (!r.bDir) {
        block.push_back(0);  // description
        for (uint32_t k = 0; k < r.dwKeys; k++) Put(block, 0);
      }
    }
    uint32_t dwPos = (uint32_t)m_image.size();
    *pdwSize = (uint32_t)block.size();
    m_image.insert(m_image.end(), block.begin(), block.end());
    m_blocks.emplace_back(sPath, dwPos);
    return dwPos;
  }

  static void Put(std::vector<uint8_t>& out, uint32_t dw) {
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(dw >> (8 * i)));
  }

  std::string m_sTitle;
  std::vector<uint8_t> m_image;
  std::vector<std::pair<std::string, uint32_t>> m_blocks;
};

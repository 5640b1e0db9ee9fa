#pragma once

class CRezMgr;

// Reads whole files out of the resource archive for the info store, the text engine and the
// image scripts. Tests put a reader of their own in its place.
class CRezFileReader {
public:
  explicit CRezFileReader(CRezMgr* pRezMgr = nullptr) : m_pRezMgr(pRezMgr) {}
  virtual ~CRezFileReader() = default;

  // Without ppBuffer only the item's size goes to *pnSize. With it, up to the item's size bytes
  // are read (capped by *pnSize when that is 0 or more; -1 means no cap) into *ppBuffer, which is
  // allocated with malloc (the caller frees it) when it holds null; the count read goes back to
  // *pnSize. False for no name, no archive, no such item or a short read.
  virtual bool ReadFile(const char* pszName, void** ppBuffer, long* pnSize);

  void SetRezMgr(CRezMgr* pRezMgr) { m_pRezMgr = pRezMgr; }
  CRezMgr* GetRezMgr() const { return m_pRezMgr; }

protected:
  CRezMgr* m_pRezMgr;
};

// The game's reader over its archive; set by the game manager at start-up.
extern CRezFileReader* g_pRezFileReader;

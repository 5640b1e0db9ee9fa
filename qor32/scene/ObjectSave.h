#pragma once

#include <cstring>

#include "app/LittleEndian.h"
#include "classlib/afx.h"
#include "win32/windows.h"

class CAniObject;
class CLogic;
class CSceneObject;

// Save and load messages of the display objects, and the logic state codes that follow them.
#define OBJMSG_PREPARE 3u  // links become instance numbers
#define OBJMSG_WRITE 4u
#define OBJMSG_READ 7u
#define OBJMSG_FIXUP 8u    // instance numbers become links again
#define LOGIC_STATE_PREPARE 80u
#define LOGIC_STATE_WRITE 81u
#define LOGIC_STATE_READ 82u
#define LOGIC_STATE_FIXUP 83u

// Names in the records are fixed fields of this size, zero-filled, NUL-terminated.
#define OBJSAVE_NAME_FIELD 128

// What objects save to and load from. Read and Write answer the bytes moved; anything short of
// the count is a failure.
class CObjectStream {
public:
  CObjectStream() : m_pLoaded(nullptr) {}
  virtual ~CObjectStream() = default;
  virtual DWORD Read(void* pBuffer, DWORD dwCount) = 0;
  virtual DWORD Write(const void* pBuffer, DWORD dwCount) = 0;

  // During LoadObjects: saved instance number -> the object loaded in its place. Links resolve
  // through it, never through whatever object happens to carry that number now.
  CMapPtrToPtr* m_pLoaded;

  bool WriteU32(DWORD dw) {
    BYTE ab[4] = {(BYTE)dw, (BYTE)(dw >> 8), (BYTE)(dw >> 16), (BYTE)(dw >> 24)};
    return Write(ab, 4) == 4;
  }
  bool ReadU32(DWORD* pdw) {
    BYTE ab[4];
    if (Read(ab, 4) != 4) return false;
    *pdw = LeU32(ab);
    return true;
  }
  bool WriteI32(int n) { return WriteU32((DWORD)n); }
  bool ReadI32(int* pn) {
    DWORD dw = 0;
    if (!ReadU32(&dw)) return false;
    *pn = (int)dw;
    return true;
  }
  bool WriteF32(float f) {
    DWORD dw = 0;
    std::memcpy(&dw, &f, 4);
    return WriteU32(dw);
  }
  bool ReadF32(float* pf) {
    DWORD dw = 0;
    if (!ReadU32(&dw)) return false;
    std::memcpy(pf, &dw, 4);
    return true;
  }
  bool WriteRect(const RECT& rc) {
    return WriteI32(rc.left) && WriteI32(rc.top) && WriteI32(rc.right) && WriteI32(rc.bottom);
  }
  bool ReadRect(RECT* prc) {
    int a[4];
    for (int& n : a)
      if (!ReadI32(&n)) return false;
    *prc = RECT{a[0], a[1], a[2], a[3]};
    return true;
  }
  // A name that does not fit the field fails: a cut name would find another set or sound.
  bool WriteName(LPCSTR pszName) {
    char ach[OBJSAVE_NAME_FIELD];
    std::memset(ach, 0, sizeof(ach));
    const size_t n = pszName ? std::strlen(pszName) : 0;
    if (n >= sizeof(ach)) return false;
    if (n) std::memcpy(ach, pszName, n);
    return Write(ach, sizeof(ach)) == sizeof(ach);
  }
  bool ReadName(CString* psName) {
    char ach[OBJSAVE_NAME_FIELD];
    if (Read(ach, sizeof(ach)) != sizeof(ach)) return false;
    ach[sizeof(ach) - 1] = '\0';
    *psName = ach;
    return true;
  }
};

// A stream over a growing block in memory; reads never pass what was written or given.
class CMemObjectStream : public CObjectStream {
public:
  CMemObjectStream();
  // Reads from a copy of the bytes.
  CMemObjectStream(const void* pData, DWORD dwSize);
  ~CMemObjectStream() override;

  DWORD Read(void* pBuffer, DWORD dwCount) override;
  DWORD Write(const void* pBuffer, DWORD dwCount) override;

  const BYTE* GetData() const { return m_pData; }
  DWORD GetSize() const { return m_dwSize; }
  DWORD GetPos() const { return m_dwPos; }
  void Rewind() { m_dwPos = 0; }

private:
  CMemObjectStream(const CMemObjectStream&) = delete;
  CMemObjectStream& operator=(const CMemObjectStream&) = delete;

  BYTE* m_pData;
  DWORD m_dwSize;
  DWORD m_dwCapacity;
  DWORD m_dwPos;  // read position
};

// The engine's steps of the messages, for the objects' OnMessage operations: each does its own
// record and passes the message on down the chain (animated object -> scene object -> logic ->
// the logic's attached object). Non-zero on success; a null stream fails.
int AniObjectMessage(CAniObject* pObject, CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB);
int SceneObjectMessage(CSceneObject* pObject, CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB);
int LogicMessage(CLogic* pLogic, CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB);

// Sets the logic's state to the code and ticks it once; the old state comes back unless the tick
// moved the state on.
void SendLogicMessage(CSceneObject* pObject, DWORD dwCode);

// An attached object that takes part in its logic's save and load.
class CSaveableAttachment {
public:
  virtual ~CSaveableAttachment() = default;
  virtual int OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB) = 0;
};

// A save sends 3 to every object, then writes each object's own instance number and sends it 4.
int SaveObjects(CObjectStream* pStream, CSceneObject* const* apObjects, int nCount);
// The caller has made the objects again, in the order they were saved; each reads its records
// (7), then every link is fixed (8) to the objects of this load.
int LoadObjects(CObjectStream* pStream, CSceneObject* const* apObjects, int nCount);

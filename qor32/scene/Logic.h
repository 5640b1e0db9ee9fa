#pragma once

#include "app/QorObject.h"

class CSceneObject;
class CObjectStream;

// A logic's tick: called with its object once per scene update; the result is not used.
typedef int (*PFNQORLOGIC)(CSceneObject* pObject);

// Logic state words the engine itself sets.
#define LOGIC_STATE_FIRST 0u
#define LOGIC_STATE_KILLED 28u   // a hit used up the hit points
#define LOGIC_STATE_REMOVED 29u  // the last call before the object is deleted

#define LOGIC_WORDS 42
#define LOGIC_RECTS 6
#define LOGIC_MORE_WORDS 14

// What drives one display object: a tick function with its state and work words. Every object
// owns one, copied from the prototype that the logic registry keeps under the logic's name.
class CLogic : public CQorObject {
public:
  CLogic(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CLogic() override;

  bool IsValid() override;
  using CQorObject::Init;
  // Fails for a null function. The state word stays as it is.
  virtual bool Init(PFNQORLOGIC pfnTick, DWORD dwFlags);
  void Free() override;
  DWORD GetTypeId() override;

  // Save and load messages (3 prepare, 4 write, 7 read, 8 fix up); non-zero on success.
  virtual int OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB);

  PFNQORLOGIC m_pfnTick;
  BYTE* m_pData;  // owned, from malloc; its size is m_dwDataSize
  CQorObject* m_pAttached;  // owned; gets the save and load messages
  DWORD m_dwState;
  DWORD m_dwDelay;      // ms: while non-zero the scene counts it down instead of ticking
  DWORD m_dwFrameSkip;  // updates to skip
  int m_nWords[LOGIC_WORDS];
  RECT m_rcRects[LOGIC_RECTS];
  int m_nMoreWords[LOGIC_MORE_WORDS];  // the generic timed logics keep their end time in the first
  int m_nScratch[2];                   // not saved
  CSceneObject* m_pRefObject;
  DWORD m_dwRefInstance;
  DWORD m_dwDataSize;
};

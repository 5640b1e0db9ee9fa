#pragma once

#include "app/QorObject.h"
#include "scene/Logic.h"

class CAniObject;
class CArcPath;
class CKeyframePath;
class CSceneObject;

// Work words of a gameplay logic record that creators and logics share (indices into
// CLogic::m_nWords). The end time lives in m_nMoreWords[0], where the engine's timed logics keep it.
#define LOGIC_W_START 10     // start time, game-clock ms
#define LOGIC_W_HOLD 11      // hold-until time
#define LOGIC_W_COMMAND 12   // command posted by the logic, when above 0
#define LOGIC_W_PARAM 13     // its parameter
#define LOGIC_W_START_X 14
#define LOGIC_W_START_Y 15
#define LOGIC_W_END_X 16
#define LOGIC_W_END_Y 17
#define LOGIC_W_PHASE 18     // 0 before a logic's midpoint, 1 after
#define LOGIC_W_MIDPOINT 19
#define LOGIC_W_BURST 20
#define LOGIC_W_LOCAL 21     // from here on, words each logic uses as it likes (up to LOGIC_WORDS - 1)

inline DWORD& LogicTime(CLogic* pLogic, int nWord) { return reinterpret_cast<DWORD&>(pLogic->m_nWords[nWord]); }
inline DWORD& LogicEndTime(CLogic* pLogic) { return reinterpret_cast<DWORD&>(pLogic->m_nMoreWords[0]); }

// The motion objects a logic record owns: a path for the position and a value profile (a
// keyframe path whose x is the translucency). Deleted with the record.
class CLogicMotion : public CQorObject {
public:
  CLogicMotion();
  ~CLogicMotion() override;
  void DeletePath();
  void DeleteProfile();

  CArcPath* m_pPath;
  CKeyframePath* m_pProfile;
};

// The record's motion holder, made on first use; null only for a null logic.
CLogicMotion* GetLogicMotion(CLogic* pLogic);
// The owned path and profile, or null. The setters take ownership and delete what was there.
CArcPath* GetLogicPath(CLogic* pLogic);
CKeyframePath* GetLogicProfile(CLogic* pLogic);
void SetLogicPath(CLogic* pLogic, CArcPath* pPath);
void SetLogicProfile(CLogic* pLogic, CKeyframePath* pProfile);

// The shared fades and moves on the game clock. Fade in: 255 at or before start, 0 at or after
// end; fade out the reverse; a linear move goes from a0 to a1. Divisions truncate toward zero.
int FadeInLevel(DWORD dwStart, DWORD dwEnd, DWORD dwNow);
int FadeOutLevel(DWORD dwStart, DWORD dwEnd, DWORD dwNow);
int LinearMove(int nFrom, int nTo, DWORD dwStart, DWORD dwEnd, DWORD dwNow);

// The animated object a logic runs on; null for a bare scene object or one without a logic.
CAniObject* AsAniObject(CSceneObject* pObject);
// Whether the game clock dwNow has reached dwTime; the millisecond clock may wrap between them.
inline bool IsPast(DWORD dwNow, DWORD dwTime) { return int(dwNow - dwTime) >= 0; }

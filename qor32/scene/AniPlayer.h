#pragma once

#include "app/QorObject.h"

class CAniFrame;
class CAniObject;
class CAnimation;
class CObjectStream;

// Engine start flag that switches the player's return mode.
#define QOR_ANI_RETURN_MODE 0x40u

// Image operations, advance rules and motion operations of the animation records.
#define ANI_IMAGE_NEXT 1
#define ANI_IMAGE_PREV 2
#define ANI_IMAGE_SET 3
#define ANI_IMAGE_FIRST 4
#define ANI_IMAGE_LAST 5
#define ANI_IMAGE_ADD 6
#define ANI_IMAGE_SUB 7
#define ANI_ADVANCE_NEXT 0
#define ANI_ADVANCE_IF_FRAME 1
#define ANI_ADVANCE_IF_FIRST 2
#define ANI_ADVANCE_IF_LAST 3
#define ANI_ADVANCE_IF_SECOND 4
#define ANI_ADVANCE_IF_PENULTIMATE 5
#define ANI_ADVANCE_STAY 6
#define ANI_ADVANCE_GOTO1 7
#define ANI_ADVANCE_RESTART 8
#define ANI_ADVANCE_FINISH 9
#define ANI_MOTION_OFFSET 1
#define ANI_MOTION_MOVE 2
#define ANI_MOTION_PLACE 3

// The player's own random generator (sound picks): state x 214013 + 2531011, bits 16 to 30 of
// the new state. Its first use seeds it from the multimedia timer.
int AniRandom();
void AniRandomSeed(DWORD dwSeed);

// Runs one animation on its display object: each step changes the object's frame, moves it, may
// play a sound, and waits before the next record.
class CAniPlayer : public CQorObject {
public:
  CAniPlayer(CQorEngine* pOwner, DWORD dwId, DWORD dwFlags);
  ~CAniPlayer() override;

  // No animation, speed 1, timed, finished; the mode from the engine's start flags.
  void Attach(CAniObject* pObject);
  // From the first record; null stops the player (Step answers -1).
  void Start(CAnimation* pAnimation);
  // Back to the first record; the wait stays unless bClearWait.
  void Restart(bool bClearWait);
  // To the record at that index (the first when out of range), with no wait.
  void Goto(int nIndex);
  // The animation's value for this step; -1 without an animation.
  int Step(DWORD dwElapsed);
  // 3 and 8 succeed; 4 writes and 7 reads the player record. 0 on failure.
  int OnMessage(CObjectStream* pStream, DWORD dwMessage, DWORD dwA, DWORD dwB);

  // The current record, or null.
  CAniFrame* GetRecord() const;

  CAniObject* m_pObject;
  CAnimation* m_pAnimation;
  // The current record is looked up by index, so an animation reloaded in place never leaves
  // the player holding a freed record.
  int m_nIndex;
  DWORD m_dwWait;      // ms, or steps while not timed
  DWORD m_dwTimed;     // 1: the wait is in ms
  DWORD m_dwFinished;
  DWORD m_dwMode;      // QOR_ANI_RETURN_MODE
  int m_nValue;
  int m_nPrevValue;
  float m_fSpeed;

private:
  void ApplyImage(const CAniFrame* pRec);
  void ApplyMotion(const CAniFrame* pRec);
  void PlaySound(const CAniFrame* pRec);
  void Advance(const CAniFrame* pRec);
  void NextRecord();
  int ValueOfRecord(int nIndex) const;
};

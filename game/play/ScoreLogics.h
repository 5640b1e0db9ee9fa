#pragma once

#include "win32/windows.h"

class CSceneObject;

// Display-object ids of the floating numbers and signs.
#define SCORE_POPUP_OBJECT_ID 504
#define SCORE_DIGIT_OBJECT_ID 502
#define DIGIT_SPLASH_OBJECT_ID 2401
#define SIGN_OBJECT_ID 901
#define SIGN_SHADOW_OBJECT_ID 906

// Logic states of the signs and floating numbers.
#define SCORE_STATE_SHOWN 15u
#define SCORE_STATE_FADING_IN 20001u
#define SCORE_STATE_FADING_OUT 20002u
#define SCORE_DIGIT_IDLE 90002u
#define SCORE_DIGIT_SPIN 20001u
#define SCORE_DIGIT_SPINNING 20002u

// Where the awarded singles fly (from the meter up and out).
#define SINGLE_AWARD_X 23
#define SINGLE_AWARD_START_Y 479
#define SINGLE_AWARD_END_Y 379

// The spawners: each makes its objects in the game's scene and fills their records; an object
// that cannot be made is skipped.
// A frame that pops in, then drifts from y to nEndY and fades out between the times.
bool SpawnScoreAlphaOut(int x, int y, int nLayer, LPCSTR pszSet, int nFrame, int nEndY, DWORD dwStart, DWORD dwEnd);
// The value in the digit font of that set, centred on x, one frame per digit; false when the
// set is missing or has no frame 1.
bool SpawnScoreNumber(int x, int y, int nLayer, LPCSTR pszSet, int nValue, int nEndY, DWORD dwStart, DWORD dwEnd);
// A frame that flies from (x, y) to (nEndX, nEndY) fading out.
bool SpawnScoreAlphaDest(int x, int y, int nLayer, LPCSTR pszSet, int nFrame, int nEndX, int nEndY, DWORD dwStart,
                         DWORD dwEnd);
// nCount single pieces rise from the meter, nGapMs apart from dwStart, each for nFlightMs.
void SpawnSingleAward(int nCount, DWORD dwStart, DWORD dwFlightMs, DWORD dwGapMs);
// The digits of a number sprite burst in the splash of that piece type.
void SplashScoreDigits(CSceneObject* pScoreNumber, int nPieceType);

#pragma once

#include "play/LogicRecord.h"
#include "win32/windows.h"

class CAniObject;
class CPiece;
class CSceneObject;
class CTrain;

#define PIECE_OBJECT_ID 1401
#define PIECE_LAYER 199
#define PIECE_SPLASH_OBJECT_ID 1701
#define PIECE_SPLASH_LAYER 189
#define BELT_MAX_ENTRIES 50
#define MAIN_BELT_MAX_PIECES 20
#define BELT_SAVE_HEADER_SIZE 48
#define BELT_SAVE_ENTRY_SIZE 36

// Belt pace (pixels per ms) and the main belt's countdowns (ms).
#define BELT_FAST_SPEED 0.06f
#define BELT_SLOW_SPEED 0.02f
#define BELT_START_DELAY 100u
#define BELT_BONUS_COUNTDOWN 2200u
// At this measured frame rate or more a fast belt moves one pixel a frame.
#define BELT_ONE_PIXEL_FPS 53u

// Where pieces come to rest and what ends a Courier game.
#define MAIN_BELT_FRONT_X 192
#define SINGLES_BELT_FRONT_X 22
#define BELT_WARNING_X 721
#define BELT_OVERFLOW_X 800
// The cargo door's drop rectangle, and the smaller one of the hover feedback (edges included).
#define DOOR_DROP_LEFT 65
#define DOOR_DROP_TOP 478
#define DOOR_DROP_RIGHT 151
#define DOOR_DROP_BOTTOM 528

// PieceLogic states.
#define PIECE_STATE_ENTER 20001u
#define PIECE_STATE_RIDING 20002u
#define PIECE_STATE_PICKED 20003u
#define PIECE_STATE_HELD 20004u
#define PIECE_STATE_EXPLODING 20005u
#define PIECE_STATE_GONE 20006u
#define PIECE_STATE_SHOWN_AGAIN 21111u
#define PIECE_STATE_RESTORING 90016u

// PieceLogic record words. While restoring, MOVING and LASTSTOP carry the type and rotation.
#define PIECE_W_HIGHLIGHT (LOGIC_W_LOCAL + 0)
#define PIECE_W_SINGLE (LOGIC_W_LOCAL + 1)
#define PIECE_W_MOVING (LOGIC_W_LOCAL + 2)
#define PIECE_W_LASTSTOP (LOGIC_W_LOCAL + 3)
#define PIECE_W_POWERUP (LOGIC_W_LOCAL + 4)
#define PIECE_W_BADGE (LOGIC_W_LOCAL + 5)
#define PIECE_W_SHADOW (LOGIC_W_LOCAL + 6)

// What a fill power-up fills under the mouse.
#define PIECE_FILL_NONE 0
#define PIECE_FILL_ROW 1
#define PIECE_FILL_COLUMN 2
#define PIECE_FILL_BOTH 3

// A conveyor belt of pieces: the main belt brings generated pieces in from the right, the
// singles belt single pieces from the left. The belt keeps the instance numbers of its piece
// objects, front first, and moves them by one step a frame.
class CPieceBelt {
public:
  CPieceBelt();

  void Init(bool bSingles);
  void Update();
  // A new piece object at the end of the belt; false when the belt is full.
  bool AddPiece();
  bool Append(DWORD dwInstance);
  bool Remove(DWORD dwInstance);
  int IndexOf(DWORD dwInstance) const;
  // The first riding pieces explode one after the other, interval ms apart from the start time.
  void Explode(DWORD dwStart, DWORD dwInterval, int nCount);
  // The piece bursts into its cells at the object's position.
  static void ExplodePiece(CAniObject* pObject, const CPiece* pPiece);

  // The main belt's countdown after a piece was added, with nCount pieces on it afterwards.
  static DWORD CountdownAfterAdd(int nCount, bool bBonusRound);

  // 48 bytes, then 36 for each piece. Load refuses (null, the belt and the scene untouched) a
  // record that runs past pEnd (null: no bound), a count above 50, a belt flag of the other
  // belt, a speed or step no frame can have, or a piece it cannot take: a type outside 1..22, a
  // power-up kind above 15, a state a belt piece cannot be in, or a place far off the screen.
  BYTE* Save(BYTE* pOut) const;
  const BYTE* Load(const BYTE* pIn, const BYTE* pEnd);
  // The bytes Save writes now.
  int SaveSize() const;

  BYTE m_bSingles;
  DWORD m_adwEntries[BELT_MAX_ENTRIES];
  int m_nCount;
  DWORD m_dwCountdown;
  BYTE m_bStopped;
  int m_nStep;
  DWORD m_dwFirstUpdate;
  DWORD m_dwStartAt;  // firstUpdate + startDelay
  DWORD m_dwStartDelay;
  float m_fLoadingSpeed;
  float m_fSinglesSpeed;
  float m_fSpeed;
  float m_fRemainder;

private:
  bool m_bStarted;  // the first update of the playing phase has run
};

extern CPieceBelt g_MainBelt;
extern CPieceBelt g_SinglesBelt;

extern int g_nBeltGap;        // pixels between two main-belt pieces
extern BYTE g_bPieceHeld;     // a piece is in the player's hand
extern BYTE g_bCargoDoorOpen; // the cargo door stands fully open
extern BYTE g_bBeltWarning;   // a resting Courier piece reached the warning line this frame

// The belt of a piece type: singles for a SINGLE, else the main belt.
CPieceBelt* BeltOfType(int nType);
// Where a piece object comes to rest on the main belt and on the singles belt.
int BeltSlotX(CSceneObject* pObject);
int SinglesSlotX(CSceneObject* pObject);

// The piece a piece object holds (null once a car took it).
CPiece* GetObjectPiece(const CSceneObject* pObject);
void SetObjectPiece(CSceneObject* pObject, CPiece* pPiece);
// Plain or "_SEL", switched only when it changes.
void SetPieceHighlight(CAniObject* pObject, CLogic* pLogic, const CPiece* pPiece, bool bOn);

// A piece type's points x packed rows (when at least one) x the multiplier (when above 1).
int PlacementPoints(int nTypePoints, int nRows, int nMultiplier);
// The scoring of a piece just placed in the train's current car at the mouse: the fill, the
// row packing and the points. *pnSoundRows gets the rows the row-pack sound is played for.
int ScorePlacedPiece(CTrain* pTrain, const CPiece* pPiece, int nMouseX, int nMouseY, int nMultiplier, int nFill,
                     int* pnSoundRows);

/*
 * Drives an animation player step by step and checks what a step does to its object: frame number,
 * position, draw offset, sounds and the returned value. Animations come from a fixture archive or
 * are built by hand from records. Start or Goto picks the record; a Step first uses up the wait,
 * then runs the record's image and motion operations, applies its advance rule and sets the new
 * wait. So the record index may already have moved on while the shown frame still belongs to the
 * record just run.
 */
#include "scene/AniPlayer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "SoundMgrTestUtil.h"
#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "rez/RezMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/SceneMgr.h"

namespace fx = sound_fixtures;

namespace {

// Init refuses a logic without a tick function, so the prototype gets one that does nothing.
int NoTick(CSceneObject*) { return 0; }

// One record of a hand-built animation.
struct Rec {
  // The tests fill records by position, so their brace lists depend on this order: {0, 0, 0, 0,
  // 10, 5} means duration 10 and value 5.
  int nImage = 0, nAdvance = 0, nMotion = 0, nArg = 0, nDuration = 0, nValue = 0, nX = 0, nY = 0;
  WORD wFlags = 0;
};

// Empties the animation first, so one object can be refilled between cases. Start has to follow a
// refill, as it takes the player back to the first record.
void Fill(CAnimation& anim, std::initializer_list<Rec> recs) {
  anim.Free();
  for (const Rec& r : recs) {
    CAniFrame* f = new CAniFrame();
    f->m_nImageOp = r.nImage;
    f->m_nAdvance = r.nAdvance;
    f->m_nMotionOp = r.nMotion;
    f->m_nArg = r.nArg;
    f->m_nDuration = r.nDuration;
    f->m_nValue = r.nValue;
    f->m_nMotionX = r.nX;
    f->m_nMotionY = r.nY;
    f->m_wFlags = r.wFlags;
    anim.m_Frames.Add(f);
  }
}

// An object on an image set with frames 1 to 3, the game's animations loaded from the fixture
// archive, and an engine context that holds only what the player reaches.
class AniPlayerTest : public ::testing::Test {
protected:
  // The object comes last because it needs an initialised prototype and a live image set. The
  // counts 26 and 3 make a changed archive fail here and not in a puzzling trace later.
  void SetUp() override {
    m_Engine.m_pAniMap = &m_Map;
    ASSERT_TRUE(m_Rez.OpenFile(SP_ANI_ARCHIVE));
    ASSERT_EQ(m_Map.LoadDirectory(m_Rez.FindDir("GAME_ANIS"), "GAME", "_"), 26);
    ASSERT_EQ(m_Map.LoadDirectory(m_Rez.FindDir("TEST_ANIS"), "TEST", "_"), 3);
    ASSERT_TRUE(m_Proto.Init(&NoTick, 0));
    MakeSet({1, 2, 3});
    ASSERT_EQ(m_Object.Init(100, 100, 0, &m_Proto), 1);
    m_Object.SetImageSetFrame(m_pSet, 1);
  }
  // The engine is declared first and so destroyed last; clearing its pointers keeps it from
  // holding addresses of members that are already gone.
  void TearDown() override {
    m_Engine.m_pAniMap = nullptr;
    m_Engine.m_pSoundSetMgr = nullptr;
    m_Engine.m_pDirectSoundMgr = nullptr;
    delete m_pSet;
  }

  // Replacing the set deletes the old one while the object may still point to it, so
  // SetImageSetFrame has to be called before the next step.
  void MakeSet(std::initializer_list<int> frames) {
    delete m_pSet;
    m_pSet = new CImageSet(&m_Engine, 0, 0);
    for (int n : frames) m_pSet->PutFrame(new CImageFrame(&m_Engine, (DWORD)n, 0), n);
  }

  CAnimation* Anim(const std::string& sName) {
    CAnimation* p = nullptr;
    EXPECT_TRUE(m_Map.Lookup(sName.c_str(), p)) << sName;
    return p;
  }

  CQorEngine m_Engine;
  CAniMap m_Map{&m_Engine};
  CRezMgr m_Rez;
  CLogic m_Proto{&m_Engine, 0, 0};
  CImageSet* m_pSet = nullptr;
  CAniObject m_Object{&m_Engine, 1, 0};
  CAniPlayer& m_Player = m_Object.m_Player;
};

struct Trace {
  const char* pszName;
  DWORD dwStep;  // ms per Step
  int nStartFrame;
  std::vector<int> frames;    // after each step
  std::vector<int> finished;  // after each step; empty: never finished
};

// Each step is long enough to use up the wait before it, so one step runs one record. FORWARD50
// from frame 1 shows 2, then 3; the third step stays on 3 and sets the finished flag.
TEST_F(AniPlayerTest, Step_TheGamesAnimationsOnFramesOneToThree) {
  const Trace traces[] = {
      {"NULL", 16, 2, {1, 1, 1}, {1, 1, 1}},
      {"CYCLE20", 20, 1, {2, 3, 1, 2}, {}},
      {"CYCLE25", 25, 1, {2, 3, 1, 2}, {}},
      {"CYCLE30", 30, 1, {2, 3, 1, 2}, {}},
      {"CYCLE40", 40, 1, {2, 3, 1, 2}, {}},
      {"CYCLE50", 50, 1, {2, 3, 1, 2}, {}},
      {"CYCLE100", 100, 1, {2, 3, 1, 2}, {}},
      {"CYCLE150", 150, 1, {2, 3, 1, 2}, {}},
      {"CYCLE200", 200, 1, {2, 3, 1, 2}, {}},
      {"CYCLE500", 500, 1, {2, 3, 1, 2}, {}},
      {"REVERSECYCLE50", 50, 1, {3, 2, 1, 3}, {}},
      {"REVERSECYCLE100", 100, 1, {3, 2, 1, 3}, {}},
      {"REVERSECYCLE200", 200, 1, {3, 2, 1, 3}, {}},
      {"REVERSECYCLE500", 500, 1, {3, 2, 1, 3}, {}},
      {"FORWARD50", 50, 1, {2, 3, 3, 3}, {0, 0, 1, 1}},
      {"FORWARD75", 75, 1, {2, 3, 3, 3}, {0, 0, 1, 1}},
      {"FORWARD100", 100, 1, {2, 3, 3, 3}, {0, 0, 1, 1}},
      {"BACKWARD50", 50, 1, {3, 2, 1, 1, 1}, {0, 0, 0, 1, 1}},
      {"BACKWARD100", 100, 1, {3, 2, 1, 1, 1}, {0, 0, 0, 1, 1}},
      {"BACKFORTH100", 100, 1, {2, 3, 2, 1, 2, 3, 2}, {}},
      {"BACKFORTH200", 200, 1, {2, 3, 2, 1, 2, 3, 2}, {}},
      {"LIGHTSOFF", 16, 2, {1, 1}, {1, 1}},
      {"LIGHTSREDON", 16, 1, {3, 3}, {1, 1}},
      {"LIGHTSGREENON", 16, 1, {2, 2}, {1, 1}},
      {"LIGHTSFLASH", 260, 1, {2, 3, 2, 3, 2}, {}},
  };
  for (const Trace& t : traces) {
    m_Object.SetImageSetFrame(m_pSet, t.nStartFrame);
    m_Player.Start(Anim(std::string("GAME_") + t.pszName));
    for (size_t i = 0; i < t.frames.size(); i++) {
      const int nValue = m_Player.Step(t.dwStep);
      EXPECT_EQ(m_Object.m_nFrame, t.frames[i]) << t.pszName << " step " << i + 1;
      EXPECT_NE(m_Object.m_pFrame, nullptr) << t.pszName << " step " << i + 1;
      const int nFinished = t.finished.empty() ? 0 : t.finished[i];
      EXPECT_EQ((int)m_Player.m_dwFinished, nFinished) << t.pszName << " step " << i + 1;
      EXPECT_EQ(nValue, std::string(t.pszName) == "NULL" ? 1 : 0) << t.pszName;
    }
  }
}

TEST_F(AniPlayerTest, Step_BonusFloatBobsAndNeverReachesItsLastRecord) {
  m_Player.Start(Anim("GAME_BONUSFLOAT"));
  const int anOffsets[] = {1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1};
  for (int n : anOffsets) {
    m_Player.Step(100);
    EXPECT_EQ(m_Object.m_nX, 100 + n);
    EXPECT_EQ(m_Object.m_nY, 100 + n);
    EXPECT_EQ(m_Object.m_nFrame, 1) << "the animation only moves the sign";
    EXPECT_NE(m_Player.m_nIndex, 6);
    EXPECT_EQ(m_Player.m_dwFinished, 0u);
  }
}

TEST_F(AniPlayerTest, Step_Cycle100OnFortyMsFramesCarriesNothingOver) {
  m_Player.Start(Anim("GAME_CYCLE100"));
  const int anFrames[] = {2, 2, 2, 3, 3, 3, 1};
  // The first step runs a record and sets its wait to 100; the next two leave 60 and 20. The
  // fourth takes 40 from 20, drops the 20 ms too many and sets 100 again, so on 40 ms steps a 100
  // ms record lasts 120 ms.
  const DWORD adwWait[] = {100, 60, 20, 100, 60, 20, 100};
  for (int i = 0; i < 7; i++) {
    m_Player.Step(40);
    EXPECT_EQ(m_Object.m_nFrame, anFrames[i]) << "step " << i + 1;
    EXPECT_EQ(m_Player.m_dwWait, adwWait[i]) << "step " << i + 1;
  }
}

TEST_F(AniPlayerTest, Step_StepModeWaitsStepsWhateverTheFrameTime) {
  m_Player.Start(Anim("TEST_STEPS"));
  // A frame stays for four steps, whether a step brings 1 ms or 1000.
  const int anFrames[] = {2, 2, 2, 2, 3, 3, 3, 3, 1};
  for (int i = 0; i < 9; i++) {
    m_Player.Step(i % 2 ? 1000 : 1);
    EXPECT_EQ(m_Object.m_nFrame, anFrames[i]) << "step " << i + 1;
  }
  EXPECT_EQ(m_Player.m_dwTimed, 0u);
}

TEST_F(AniPlayerTest, Step_ImageOperations) {
  MakeSet({1, 2, 3, 5});  // a gap at 4
  // The gap tells the rules apart. NEXT from 3 finds no frame 4 and goes to the first, while PREV
  // from 5 takes 4 and leaves the object without a frame. ADD ends on the last frame when its
  // target is missing, as 2 + 2 = 4 gives 5; SUB ends on the first, as 5 - 1 = 4 gives 1.
  // Operations 0, 8 and -1 leave the number alone.
  struct Case {
    int nOp, nArg, nFrom, nTo;
    bool bHasFrame;
  } const cases[] = {
      {ANI_IMAGE_NEXT, 0, 2, 3, true},   {ANI_IMAGE_NEXT, 0, 3, 1, true},   {ANI_IMAGE_NEXT, 0, 5, 1, true},
      {ANI_IMAGE_PREV, 0, 1, 5, true},   {ANI_IMAGE_PREV, 0, 5, 4, false},  {ANI_IMAGE_SET, 2, 1, 2, true},
      {ANI_IMAGE_SET, 7, 1, 7, false},   {ANI_IMAGE_FIRST, 0, 3, 1, true},  {ANI_IMAGE_LAST, 0, 1, 5, true},
      {ANI_IMAGE_ADD, 2, 3, 5, true},    {ANI_IMAGE_ADD, 2, 2, 5, true},    {ANI_IMAGE_ADD, 9, 5, 5, true},
      {ANI_IMAGE_SUB, 2, 5, 3, true},    {ANI_IMAGE_SUB, 2, 2, 1, true},    {ANI_IMAGE_SUB, 1, 5, 1, true},
      {0, 0, 3, 3, true},                {8, 0, 3, 3, true},                {-1, 0, 2, 2, true},
  };
  CAnimation anim;
  for (const Case& c : cases) {
    Rec r;
    r.nImage = c.nOp;
    r.nArg = c.nArg;
    r.nDuration = 10;
    Fill(anim, {r});
    m_Object.SetImageSetFrame(m_pSet, c.nFrom);
    m_Player.Start(&anim);
    m_Player.Step(10);
    EXPECT_EQ(m_Object.m_nFrame, c.nTo) << "op " << c.nOp << " arg " << c.nArg << " from " << c.nFrom;
    EXPECT_EQ(m_Object.m_pFrame != nullptr, c.bHasFrame) << "op " << c.nOp << " from " << c.nFrom;
  }

  // Without a set the image operations do nothing.
  Rec r;
  r.nImage = ANI_IMAGE_LAST;
  Fill(anim, {r});
  m_Object.SetImageSetFrame(m_pSet, 2);
  m_Object.m_pImageSet = nullptr;
  m_Player.Start(&anim);
  m_Player.Step(10);
  EXPECT_EQ(m_Object.m_nFrame, 2);
}

TEST_F(AniPlayerTest, Step_MotionOperations) {
  CAnimation anim;
  Rec offset{0, ANI_ADVANCE_NEXT, ANI_MOTION_OFFSET, 0, 10, 0, 3, 4};
  Rec move{0, ANI_ADVANCE_NEXT, ANI_MOTION_MOVE, 0, 10, 0, 3, 4};
  Rec place{0, ANI_ADVANCE_NEXT, ANI_MOTION_PLACE, 0, 10, 0, -7, 9};
  Rec still{0, ANI_ADVANCE_NEXT, 0, 0, 10, 0, 50, 50};
  Fill(anim, {offset, still, move, place});
  m_Player.Start(&anim);
  m_Player.Step(10);
  EXPECT_EQ(m_Object.m_nDrawOffsetX, 3);
  EXPECT_EQ(m_Object.m_nDrawOffsetY, 4);
  EXPECT_EQ(m_Object.m_nX, 100);
  m_Player.Step(10);
  EXPECT_EQ(m_Object.m_nDrawOffsetX, 0) << "every step puts the draw offset back";
  EXPECT_EQ(m_Object.m_nDrawOffsetY, 0);
  // Mirroring turns the sign of x only: 100 - 3 = 97 but 100 + 4 = 104. ANI_MOTION_PLACE, which
  // follows, sets its -7 as it stands.
  m_Object.m_dwDrawFlags = QOR_DRAW_MIRROR_LR;
  m_Player.Step(10);
  EXPECT_EQ(m_Object.m_nX, 97) << "a mirrored object walks the other way";
  EXPECT_EQ(m_Object.m_nY, 104);
  m_Player.Step(10);
  EXPECT_EQ(m_Object.m_nX, -7);
  EXPECT_EQ(m_Object.m_nY, 9);

  // An unset position moves without overflow.
  m_Object.m_nX = QOR_UNSET;
  Rec back{0, ANI_ADVANCE_NEXT, ANI_MOTION_MOVE, 0, 10, 0, 0, 0};
  back.nX = -1;
  Fill(anim, {back});
  m_Object.m_dwDrawFlags = 0;
  m_Player.Start(&anim);
  m_Player.Step(10);
  EXPECT_EQ(m_Object.m_nX, 0x7FFFFFFF);
}

TEST_F(AniPlayerTest, Step_AdvanceRules) {
  CAnimation anim;
  // Rule 1: on to the next record once the frame equals the argument.
  Fill(anim, {{ANI_IMAGE_NEXT, ANI_ADVANCE_IF_FRAME, 0, 3, 10, 1}, {0, ANI_ADVANCE_FINISH, 0, 0, 0, 2}});
  m_Player.Start(&anim);
  m_Player.Step(10);
  EXPECT_EQ(m_Player.m_nIndex, 0);
  m_Player.Step(10);
  EXPECT_EQ(m_Player.m_nIndex, 1) << "frame 3 reached";
  EXPECT_EQ(m_Player.m_nValue, 2);
  EXPECT_EQ(m_Player.m_nPrevValue, 1);

  // Rules 4 and 5: the second and the last but one frame.
  Fill(anim, {{ANI_IMAGE_SET, ANI_ADVANCE_IF_SECOND, 0, 2, 10}, {ANI_IMAGE_SET, ANI_ADVANCE_IF_PENULTIMATE, 0, 3, 10}});
  m_Player.Start(&anim);
  m_Player.Step(10);
  EXPECT_EQ(m_Player.m_nIndex, 1);
  m_Player.Step(10);
  EXPECT_EQ(m_Player.m_nIndex, 1) << "frame 3 is the last, not the last but one";

  // Rule 7 goes to record 1 and clears the wait; rule 8 restarts, keeps the wait, resets the speed.
  Fill(anim, {{0, ANI_ADVANCE_GOTO1, 0, 0, 50, 4}, {0, ANI_ADVANCE_RESTART, 0, 0, 70, 5}});
  m_Player.Start(&anim);
  // Set after Start, because Start copies the animation's own speed into the player.
  m_Player.m_fSpeed = 2.0f;
  EXPECT_EQ(m_Player.Step(10), 5) << "no wait is left, so the current value";
  EXPECT_EQ(m_Player.m_nIndex, 1);
  EXPECT_EQ(m_Player.m_dwWait, 0u);
  m_Player.Step(10);
  EXPECT_EQ(m_Player.m_nIndex, 0);
  EXPECT_EQ(m_Player.m_dwWait, 140u) << "70 ms at speed 2, kept by the restart";
  EXPECT_EQ(m_Player.m_fSpeed, 1.0f);

  // Rule 6 and unknown rules stay.
  Fill(anim, {{0, ANI_ADVANCE_STAY, 0, 0, 10}, {0, 0, 0, 0, 0}});
  m_Player.Start(&anim);
  m_Player.Step(10);
  m_Player.Step(10);
  EXPECT_EQ(m_Player.m_nIndex, 0);
  Fill(anim, {{0, 40000, 0, 0, 10}, {0, 0, 0, 0, 0}});
  m_Player.Start(&anim);
  m_Player.Step(10);
  EXPECT_EQ(m_Player.m_nIndex, 0);
}

TEST_F(AniPlayerTest, Step_ReturnsThePreviousValueWhileWaiting) {
  CAnimation anim;
  // Running a record moves on, which makes its value the previous one and the next record's value
  // the current one. Step returns the previous value while a wait is left and the current one
  // otherwise. So the first step returns 5 and not 6, and after 4 + 6 ms record 1 runs without a
  // wait and the current value is record 0's 5.
  Fill(anim, {{0, 0, 0, 0, 10, 5}, {0, 0, 0, 0, 0, 6}});
  m_Player.Start(&anim);
  EXPECT_EQ(m_Player.Step(10), 5);
  EXPECT_EQ(m_Player.Step(4), 5);
  EXPECT_EQ(m_Player.Step(6), 5) << "record 1 waits nothing and hands on to record 0";
  EXPECT_EQ(m_Player.Step(10), 5);

  // In the return mode of engine flag 0x40 each value is given once.
  m_Engine.m_dwFlags = QOR_ANI_RETURN_MODE;
  m_Player.Attach(&m_Object);
  m_Engine.m_dwFlags = 0;
  EXPECT_EQ(m_Player.m_dwMode, 1u);
  m_Player.Start(&anim);
  EXPECT_EQ(m_Player.Step(10), 5);
  EXPECT_EQ(m_Player.m_nPrevValue, 0) << "a value given while waiting is cleared";
  EXPECT_EQ(m_Player.Step(10), 5);
  EXPECT_EQ(m_Player.m_nValue, 0) << "a value given after the wait is cleared";
  EXPECT_EQ(m_Player.Step(10), 0);

  m_Player.Start(nullptr);
  EXPECT_EQ(m_Player.Step(10), -1);
  CAnimation empty;
  m_Player.Start(&empty);
  EXPECT_EQ(m_Player.Step(10), 0) << "an animation without records does nothing";
}

TEST_F(AniPlayerTest, StartRestartGoto_AndSpeed) {
  CAnimation anim;
  Fill(anim, {{0, 0, 0, 0, 100, 3}, {0, 0, 0, 0, 100, 4}, {0, 0, 0, 0, 100, 5}});
  anim.m_fSpeed = 0.5f;
  m_Player.Start(&anim);
  EXPECT_EQ(m_Player.m_fSpeed, 0.5f);
  EXPECT_EQ(m_Player.m_nValue, 3);
  EXPECT_EQ(m_Player.m_dwFinished, 0u);
  // A step of 0 ms still runs a record when no wait is left: 100 ms at speed 0.5 gives a wait of
  // 50, and the player moves to record 1.
  m_Player.Step(0);
  EXPECT_EQ(m_Player.m_dwWait, 50u) << "the wait times the speed factor";
  m_Player.Goto(2);
  EXPECT_EQ(m_Player.m_nIndex, 2);
  EXPECT_EQ(m_Player.m_dwWait, 0u);
  EXPECT_EQ(m_Player.m_nValue, 5);
  EXPECT_EQ(m_Player.m_nPrevValue, 4);
  m_Player.Goto(3);
  EXPECT_EQ(m_Player.m_nIndex, 0) << "out of range";
  m_Player.Goto(-1);
  EXPECT_EQ(m_Player.m_nIndex, 0);
  m_Player.Step(0);
  // Keeping the wait does not keep the speed: it goes to 1.0, not back to the animation's 0.5.
  m_Player.Restart(false);
  EXPECT_EQ(m_Player.m_dwWait, 50u);
  EXPECT_EQ(m_Player.m_fSpeed, 1.0f);
  m_Player.Restart(true);
  EXPECT_EQ(m_Player.m_dwWait, 0u);

  m_Player.m_fSpeed = -3.0f;
  // Runs its record because Restart(true) left no wait; 100 * -3 would be below zero, so the wait
  // is held at 0.
  m_Player.Step(0);
  EXPECT_EQ(m_Player.m_dwWait, 0u) << "a negative speed waits nothing";
}

TEST_F(AniPlayerTest, Step_AReloadInPlaceThatShortensTheAnimationIsSafe) {
  CRezDir* pDir = m_Rez.FindDir("GAME_ANIS");
  CAnimation* pAnim = m_Map.LoadItem("GAME_SWAP", pDir->GetItem("BONUSFLOAT", RezTypeKey("ANI")));
  ASSERT_NE(pAnim, nullptr);
  m_Player.Start(pAnim);
  for (int i = 0; i < 5; i++) m_Player.Step(100);
  ASSERT_EQ(m_Player.m_nIndex, 5);
  // Loading under a known name refills the same CAnimation, so the player's pointer stays valid
  // while its index 5 lies past the new end.
  ASSERT_EQ(m_Map.LoadItem("GAME_SWAP", pDir->GetItem("CYCLE100", RezTypeKey("ANI"))), pAnim);
  m_Player.Step(100);
  EXPECT_EQ(m_Object.m_nFrame, 2) << "the player starts the shorter animation over";
}

TEST(AniRandomTest, SequenceOfTheRuntimesGenerator) {
  // The values fit state = state * 214013 + 2531011 with bits 16 to 30 returned: seed 1 gives
  // 2745024, and 2745024 >> 16 is 41.
  AniRandomSeed(1);
  for (int n : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(AniRandom(), n);
  AniRandomSeed(0);
  for (int n : {38, 7719, 21238, 2437, 8855}) EXPECT_EQ(AniRandom(), n);
  AniRandomSeed(0xFFFFFFFFu);
  const int n = AniRandom();
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 32767);
}

// The animation sounds, on a manually mixed device with three sound entries.
class AniSoundTest : public sound_test::SoundMgrTest {
protected:
  // The entries go in before TEST_ANIS is loaded. The globals are set for each test because they
  // outlast the fixture.
  void SetUp() override {
    SoundMgrTest::SetUp();
    m_Engine.m_pDirectSoundMgr = &m_Mgr;
    m_Engine.m_pSoundSetMgr = &m_Set;
    m_Engine.m_pAniMap = &m_Map;
    ASSERT_TRUE(m_Set.Init(0));
    const std::vector<uint8_t> wave =
        fx::WriteWave(SF_FORMAT_PCM_16, 1, 22050, fx::Sine(1, 22050, 22050, 440, 8000));
    for (const char* pszName : {"TEST_A", "TEST_B", "TEST_C"}) {
      CSoundEntry* pEntry = new CSoundEntry(&m_Engine);
      ASSERT_TRUE(pEntry->LoadWaveFromMemory(wave.data(), (DWORD)wave.size()));
      m_Set.m_Entries.SetAt(pszName, pEntry);
    }
    ASSERT_TRUE(m_Rez.OpenFile(SP_ANI_ARCHIVE));
    ASSERT_EQ(m_Map.LoadDirectory(m_Rez.FindDir("TEST_ANIS"), "TEST", "_"), 3);
    ASSERT_TRUE(m_Map.Lookup("TEST_SOUNDS", m_pSounds));
    ASSERT_TRUE(m_Proto.Init(&NoTick, 0));
    ASSERT_EQ(m_Object.Init(533, 100, 0, &m_Proto), 1);
    g_bSoundEnabled = TRUE;
    g_nMasterVolume = 100;
    g_dwSceneTime = 10000;
  }
  // The sound set is freed before the base TearDown, while m_Mgr is still up.
  void TearDown() override {
    m_Set.Free();
    m_Engine.m_pDirectSoundMgr = nullptr;
    m_Engine.m_pSoundSetMgr = nullptr;
    m_Engine.m_pAniMap = nullptr;
    g_dwSceneTime = 0;
    SoundMgrTest::TearDown();
  }

  CSoundEntry* Entry(LPCSTR pszName) {
    CSoundEntry* p = nullptr;
    return m_Set.Lookup(pszName, p) ? p : nullptr;
  }
  bool Playing(LPCSTR pszName) {
    CSoundEntry* p = Entry(pszName);
    if (!p) return false;
    for (int i = 0; i < p->m_pSound->GetVoiceCount(); i++)
      if (p->m_pSound->GetVoice(i)->IsPlaying()) return true;
    return false;
  }
  void StopAll() {
    for (const char* pszName : {"TEST_A", "TEST_B", "TEST_C"})
      if (Entry(pszName)) Entry(pszName)->m_pSound->StopAll();
  }

  CQorEngine m_Engine;
  CSoundSetMgr m_Set{&m_Engine};
  CAniMap m_Map{&m_Engine};
  CRezMgr m_Rez;
  CAnimation* m_pSounds = nullptr;
  CLogic m_Proto{&m_Engine, 0, 0};
  CAniObject m_Object{&m_Engine, 1, 0};
};

TEST_F(AniSoundTest, Step_PicksTheSoundByTheGeneratorAndHonoursItsInterval) {
  AniRandomSeed(1);  // first draw 41: 41 % 3 picks TEST_C
  m_Object.m_Player.Start(m_pSounds);
  m_Object.m_Player.Step(10);
  EXPECT_TRUE(Playing("TEST_C"));
  EXPECT_FALSE(Playing("TEST_A"));
  EXPECT_EQ(Entry("TEST_C")->m_dwLastStart, 10000u);

  // Record 1 plays only while the object is drawn.
  StopAll();
  m_Object.m_Drawn.nState = -1;
  m_Object.m_Player.Step(10);
  EXPECT_FALSE(Playing("TEST_A"));
  // Restart(true) and Goto clear the wait left by the last step, so the next step runs record 1
  // straight away.
  m_Object.m_Player.Restart(true);
  m_Object.m_Player.Goto(1);
  m_Object.m_Drawn.nState = 0;
  Entry("TEST_A")->m_dwMinInterval = 500;
  Entry("TEST_A")->m_dwLastStart = 9800;
  m_Object.m_Player.Step(10);
  EXPECT_FALSE(Playing("TEST_A")) << "started 200 ms ago, its interval is 500";
  EXPECT_EQ(Entry("TEST_A")->m_dwLastStart, 9800u) << "a skipped sound keeps its start time";
  // 10300 - 9800 is exactly 500, and an interval that has just run out already allows the sound.
  g_dwSceneTime = 10300;
  m_Object.m_Player.Goto(1);
  m_Object.m_Player.Step(10);
  EXPECT_TRUE(Playing("TEST_A"));
  EXPECT_EQ(Entry("TEST_A")->m_dwLastStart, 10300u);

  StopAll();
  g_bSoundEnabled = FALSE;
  // Moves far past the interval, so only the sound switch can keep TEST_A silent.
  g_dwSceneTime = 20000;
  m_Object.m_Player.Goto(1);
  m_Object.m_Player.Step(10);
  EXPECT_FALSE(Playing("TEST_A")) << "sound switched off";
}

TEST_F(AniSoundTest, Step_PositionalSoundPansByTheObjectsX) {
  m_Object.m_Player.Start(m_pSounds);
  m_Object.m_Player.Goto(2);
  m_Object.m_Player.Step(10);
  ASSERT_TRUE(Playing("TEST_A"));
  CDSoundDup* pSound = Entry("TEST_A")->m_pSound;
  LONG lPan = 0;
  pSound->GetVoice(pSound->GetVoiceCount() - 1)->GetBuffer()->GetPan(&lPan);
  EXPECT_EQ(lPan, CDirectSoundMgr::PercentToPan(50)) << "x 533 is 133 right of the 800-wide screen's centre";
}

TEST_F(AniSoundTest, Step_ASoundUnloadedAfterTheAnimationLoadedPlaysNothing) {
  ASSERT_TRUE(m_Set.DeleteEntry("TEST_C"));
  // The same seed as before draws 41 and picks TEST_C again, so silence shows that no other sound
  // steps in for the missing one.
  AniRandomSeed(1);
  m_Object.m_Player.Start(m_pSounds);
  m_Object.m_Player.Step(10);
  EXPECT_FALSE(Playing("TEST_A"));
  EXPECT_FALSE(Playing("TEST_B"));
  EXPECT_EQ(m_Object.m_nFrame, -1) << "no set: the frame stays";
}

}  // namespace

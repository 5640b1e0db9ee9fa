/*
 * Saves linked scene objects to a memory stream, loads them into other objects and compares the
 * fields one by one. SaveObjects and LoadObjects each run two passes over the objects, and the
 * main logic's tick sees a code for the pass: 80 and 81 while saving, 82 and 83 while loading.
 * Pointers to animations, image sets, sounds and slot logics come back through the engine's
 * managers, so these must hold the same names in both directions. Links between objects are
 * matched through saved instance numbers.
 */
#include "scene/ObjectSave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/AniMap.h"
#include "app/QorEngine.h"
#include "app/SoundSetMgr.h"
#include "image/ImageFrame.h"
#include "image/ImageSet.h"
#include "image/ImageSetMgr.h"
#include "libs/DSndMgr/SoundEntry.h"
#include "rez/RezMgr.h"
#include "scene/AniObject.h"
#include "scene/Logic.h"
#include "scene/LogicMap.h"

namespace {

// Record sizes of an animated object: player, image, object and logic (without its data block),
// behind the instance number that SaveObjects writes first.
constexpr size_t kPlayerRecord = 160;
constexpr size_t kImageRecord = 268;
constexpr size_t kObjectRecord = 804;
constexpr size_t kLogicRecord = 340;
// 4 + 160 + 268 + 804 + 340 = 1576 bytes, of which the first 4 are the instance number; a logic's
// data block comes on top.
constexpr size_t kPerObject = 4 + kPlayerRecord + kImageRecord + kObjectRecord + kLogicRecord;

// Filled by MainTick for all objects alike, so it is cleared before a run whose codes are
// compared.
std::vector<DWORD> g_States;

// Notes the state at each call, which is how the order of the save and load passes becomes
// visible.
int MainTick(CSceneObject* pObject) {
  CLogic* pLogic = pObject->GetLogic();
  g_States.push_back(pLogic->m_dwState);
  // A logic may move its state on while it handles a code; the move must stick.
  if (pLogic->m_dwState == LOGIC_STATE_WRITE && pObject->m_sName == "keeper") pLogic->m_dwState = 5;
  return 0;
}
int HitTick(CSceneObject*) { return 0; }
int TouchTick(CSceneObject*) { return 0; }

class CRefusingAttachment : public CQorObject, public CSaveableAttachment {
public:
  CRefusingAttachment() : CQorObject(nullptr, 0, 0) {}
  int OnMessage(CObjectStream*, DWORD dwMessage, DWORD, DWORD) override {
    m_nCalls++;
    return dwMessage == OBJMSG_WRITE ? 0 : 1;
  }
  int m_nCalls = 0;
};

class ObjectSaveTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_States.clear();
    m_Engine.m_pAniMap = &m_Map;
    m_Engine.m_pImageSetMgr = &m_Images;
    m_Engine.m_pSoundSetMgr = &m_Sounds;
    m_Engine.m_pLogicMap = &m_Logics;
    ASSERT_TRUE(m_Rez.OpenFile(SP_ANI_ARCHIVE));
    ASSERT_EQ(m_Map.LoadDirectory(m_Rez.FindDir("GAME_ANIS"), "GAME", "_"), 26);
    m_pSet = m_Images.GetOrCreateSet("TEST_SET");
    ASSERT_NE(m_pSet, nullptr);
    for (int n = 1; n <= 3; n++) m_pSet->PutFrame(new CImageFrame(&m_Engine, (DWORD)n, 0), n);
    m_pEntry = new CSoundEntry(&m_Engine);
    m_Sounds.m_Entries.SetAt("TEST_SOUND", m_pEntry);
    m_pMain = m_Logics.AddLogic(&MainTick, "MAIN", 0);
    ASSERT_NE(m_Logics.AddLogic(&HitTick, "HIT", 0), nullptr);
    ASSERT_NE(m_Logics.AddLogic(&TouchTick, "TOUCH", 0), nullptr);
  }
  // m_Engine is the first member and is destroyed last, after the managers it points to.
  void TearDown() override {
    m_Engine.m_pAniMap = nullptr;
    m_Engine.m_pImageSetMgr = nullptr;
    m_Engine.m_pSoundSetMgr = nullptr;
    m_Engine.m_pLogicMap = nullptr;
  }

  std::unique_ptr<CAniObject> Make(int nX = 0, int nY = 0) {
    auto p = std::make_unique<CAniObject>(&m_Engine, 7, 0);
    EXPECT_EQ(p->Init(nX, nY, 3, m_pMain), 1);
    return p;
  }

  // Alpha: every saved field away from its default, linked to beta, which links back.
  void Dress(CAniObject& a, CAniObject& b) {
    a.m_sName = "alpha";
    a.SetImageSetFrame(m_pSet, 2);
    a.m_nWordBeforeFrame = 17;
    a.m_pSoundEntry = m_pEntry;
    CAnimation* pAnim = nullptr;
    ASSERT_TRUE(m_Map.Lookup("GAME_BACKFORTH100", pAnim));
    a.m_Player.Start(pAnim);
    // Two steps leave the player in the middle of the animation with a wait running, showing frame
    // 2 again after 3; a load must restore the record but not the wait.
    a.m_Player.Step(100);
    a.m_Player.Step(100);
    a.m_dwKeptWord1 = 0x11;
    a.m_dwTypeBits = 0x22;
    a.m_dwHurtByMask = 0x33;
    a.m_dwTouchMask = 0x44;
    a.m_dwClearedWord2 = 0x55;
    a.m_nTen1 = 11;
    a.m_nTen2 = 12;
    a.m_dwKeptWord2 = 0x66;
    a.m_dwKeptWord3 = 0x77;
    a.m_nDamageWords[2] = -3;
    a.m_nDamage = 9;
    a.m_nDamageWord = 8;
    a.m_nHitPoints = 40;
    a.m_nDamageTail[1] = -1;
    a.m_rcBox[1] = RECT{-5, -6, 5, 6};
    a.m_nExtraWords[7] = 1234;
    a.m_nDrawOffsetX = -2;
    a.m_nDrawOffsetY = 3;
    a.m_Drawn = QORDRAWN{1, 2, RECT{3, 4, 5, 6}, 7, 8, 0};
    a.m_PrevDrawn = QORDRAWN{9, 10, RECT{11, 12, 13, 14}, 15, 16, -1};
    a.m_dwDrawFlags = QOR_DRAW_MIRROR_LR | QOR_DRAW_BLINK;
    a.m_dwBlinkCountdown = 250;
    a.m_dwBlinkInterval = 75;
    a.m_nPidMode = 2;
    a.m_nPidArg2 = 6;
    a.m_dwPidEffectFlag = 1;
    a.m_rcClip = RECT{0, 0, 399, 299};
    a.m_dwId = 1501;
    a.m_dwFlags = QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL;
    a.m_pLinked = &b;
    ASSERT_EQ(a.SetSlotLogicByName(1, "HIT"), 1);
    ASSERT_EQ(a.SetSlotLogicByName(3, "TOUCH"), 1);
    CLogic* pLogic = a.GetLogic();
    pLogic->m_dwState = 7;
    pLogic->m_dwDelay = 250;
    pLogic->m_dwFrameSkip = 2;
    pLogic->m_nWords[41] = -41;
    pLogic->m_rcRects[5] = RECT{1, 2, 3, 4};
    pLogic->m_nMoreWords[0] = 90000;
    pLogic->m_pRefObject = &b;
    // Comes from malloc because the logic owns and frees it. The five letters are stored without a
    // terminator, which is why the check uses memcmp.
    pLogic->m_pData = static_cast<BYTE*>(std::malloc(5));
    std::memcpy(pLogic->m_pData, "hello", 5);
    pLogic->m_dwDataSize = 5;
    b.m_sName = "beta";
    b.m_pLinked = &a;
  }

  CQorEngine m_Engine;
  CAniMap m_Map{&m_Engine};
  CImageSetMgr m_Images{&m_Engine};
  CSoundSetMgr m_Sounds{&m_Engine};
  CLogicMap m_Logics{&m_Engine};
  CRezMgr m_Rez;
  CImageSet* m_pSet = nullptr;
  CSoundEntry* m_pEntry = nullptr;
  CLogic* m_pMain = nullptr;
};

TEST_F(ObjectSaveTest, SaveAndLoad_RoundTripLinksToTheObjectsOfTheLoad) {
  auto a = Make(10, 20), b = Make();
  Dress(*a, *b);
  CSceneObject* saved[] = {a.get(), b.get()};
  CMemObjectStream out;
  ASSERT_EQ(SaveObjects(&out, saved, 2), 1);
  // 2 * 1576 + 5 = 3157: only alpha's logic has a data block, and beta's size of 0 adds nothing.
  EXPECT_EQ(out.GetSize(), 2 * kPerObject + 5) << "a block of size 0 is followed directly by the next record";
  // 80 reaches both objects before 81 reaches either, so nothing is written until both have had
  // their chance to prepare.
  EXPECT_EQ(g_States, (std::vector<DWORD>{80, 80, 81, 81}));

  // Other objects take instance numbers in between, so the saved numbers now belong to strangers.
  auto stranger = Make();
  auto a2 = Make(), b2 = Make();
  // Fills a slot that is empty in the saved alpha, to prove that a load also clears.
  ASSERT_EQ(a2->SetSlotLogicByName(2, "TOUCH"), 1);
  g_States.clear();
  CMemObjectStream in(out.GetData(), out.GetSize());
  CSceneObject* loaded[] = {a2.get(), b2.get()};
  ASSERT_EQ(LoadObjects(&in, loaded, 2), 1);
  EXPECT_EQ(in.GetPos(), in.GetSize());
  EXPECT_EQ(g_States, (std::vector<DWORD>{82, 82, 83, 83}));

  EXPECT_EQ(a2->m_pLinked, b2.get());
  EXPECT_EQ(b2->m_pLinked, a2.get());
  EXPECT_EQ(a2->GetLogic()->m_pRefObject, b2.get());
  // A null link has to come back as null and not as some object.
  EXPECT_EQ(b2->GetLogic()->m_pRefObject, nullptr);

  EXPECT_STREQ(a2->m_sName, "alpha");
  EXPECT_EQ(a2->m_pImageSet, m_pSet);
  EXPECT_EQ(a2->m_nFrame, 2);
  EXPECT_EQ(a2->m_pFrame, m_pSet->GetFrame(2));
  EXPECT_EQ(a2->m_nWordBeforeFrame, 17);
  EXPECT_EQ(a2->m_pSoundEntry, m_pEntry);
  EXPECT_EQ(a2->m_Player.m_pAnimation, a->m_Player.m_pAnimation);
  EXPECT_EQ(a2->m_Player.m_nIndex, a->m_Player.m_nIndex);
  EXPECT_EQ(a2->m_Player.m_dwWait, 0u) << "the player resumes its record with no wait";
  EXPECT_EQ(a2->m_Player.m_dwFinished, 0u);
  EXPECT_EQ(b2->m_Player.m_pAnimation, nullptr);
  EXPECT_EQ(b2->m_pImageSet, nullptr);
  EXPECT_EQ(b2->m_pSoundEntry, nullptr);

  EXPECT_EQ(a2->m_dwKeptWord1, 0x11u);
  EXPECT_EQ(a2->m_dwTypeBits, 0x22u);
  EXPECT_EQ(a2->m_dwHurtByMask, 0x33u);
  EXPECT_EQ(a2->m_dwTouchMask, 0x44u);
  EXPECT_EQ(a2->m_dwClearedWord2, 0x55u);
  EXPECT_EQ(a2->m_nTen1, 11);
  EXPECT_EQ(a2->m_nTen2, 12);
  EXPECT_EQ(a2->m_dwKeptWord2, 0x66u);
  EXPECT_EQ(a2->m_nStartX, 10);
  EXPECT_EQ(a2->m_nStartY, 20);
  EXPECT_EQ(a2->m_dwKeptWord3, 0x77u);
  EXPECT_EQ(a2->m_nDamageWords[2], -3);
  EXPECT_EQ(a2->m_nDamage, 9);
  EXPECT_EQ(a2->m_nDamageWord, 8);
  EXPECT_EQ(a2->m_nHitPoints, 40);
  EXPECT_EQ(a2->m_nDamageTail[1], -1);
  EXPECT_EQ(a2->m_rcBox[1].right, 5);
  EXPECT_EQ(a2->m_rcBox[0].left, QOR_UNSET);
  EXPECT_EQ(a2->m_nExtraWords[7], 1234);
  EXPECT_EQ(a2->m_nDrawOffsetX, -2);
  EXPECT_EQ(a2->m_nDrawOffsetY, 3);
  EXPECT_EQ(std::memcmp(&a2->m_Drawn, &a->m_Drawn, sizeof(QORDRAWN)), 0);
  EXPECT_EQ(std::memcmp(&a2->m_PrevDrawn, &a->m_PrevDrawn, sizeof(QORDRAWN)), 0);
  EXPECT_EQ(a2->m_dwDrawFlags, a->m_dwDrawFlags);
  EXPECT_EQ(a2->m_dwBlinkCountdown, 250u);
  EXPECT_EQ(a2->m_dwBlinkInterval, 75u);
  EXPECT_EQ(a2->m_nPidMode, 2);
  EXPECT_EQ(a2->m_nPidArg2, 6);
  EXPECT_EQ(a2->m_dwPidEffectFlag, 1u);
  EXPECT_EQ(a2->m_rcClip.right, 399);
  EXPECT_EQ(a2->m_dwId, 1501u);
  EXPECT_EQ(a2->m_dwFlags, QOR_OBJ_NOCOLLIDE | QOR_OBJ_LASTCALL);
  ASSERT_NE(a2->GetSlotLogic(1), nullptr);
  EXPECT_EQ(a2->GetSlotLogic(1)->m_pfnTick, &HitTick);
  EXPECT_EQ(a2->GetSlotLogic(2), nullptr) << "an empty saved slot empties the loaded one";
  ASSERT_NE(a2->GetSlotLogic(3), nullptr);
  EXPECT_EQ(a2->GetSlotLogic(3)->m_pfnTick, &TouchTick);
  // The saved object was made at 10, 20 and this one at 0, 0: the start position was loaded, the
  // current one was not.
  EXPECT_EQ(a2->m_nX, 0) << "the position is not part of the records";

  CLogic* pLogic = a2->GetLogic();
  EXPECT_EQ(pLogic->m_dwState, 7u);
  EXPECT_EQ(pLogic->m_dwDelay, 250u);
  EXPECT_EQ(pLogic->m_dwFrameSkip, 2u);
  EXPECT_EQ(pLogic->m_nWords[41], -41);
  EXPECT_EQ(pLogic->m_rcRects[5].bottom, 4);
  EXPECT_EQ(pLogic->m_nMoreWords[0], 90000);
  ASSERT_EQ(pLogic->m_dwDataSize, 5u);
  EXPECT_EQ(std::memcmp(pLogic->m_pData, "hello", 5), 0);
  EXPECT_EQ(b2->GetLogic()->m_pData, nullptr);
}

TEST_F(ObjectSaveTest, Save_EmptySlotIsAnAllZeroNameAndALogicKeepsTheStateItMovedTo) {
  auto a = Make(), b = Make();
  Dress(*a, *b);
  b->m_sName = "keeper";
  b->GetLogic()->m_dwState = 3;
  CSceneObject* saved[] = {a.get(), b.get()};
  CMemObjectStream out;
  ASSERT_EQ(SaveObjects(&out, saved, 2), 1);
  // The object record ends with the names of slots 1 to 3, so slot 2 begins two fields before its
  // end, at 1236 - 2 * OBJSAVE_NAME_FIELD.
  const size_t nSlot2 = 4 + kPlayerRecord + kImageRecord + kObjectRecord - 2 * OBJSAVE_NAME_FIELD;
  for (size_t i = 0; i < OBJSAVE_NAME_FIELD; i++) ASSERT_EQ(out.GetData()[nSlot2 + i], 0) << "byte " << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(out.GetData() + nSlot2 - OBJSAVE_NAME_FIELD), "HIT");
  // The save borrows m_dwState for its codes and puts the old value back only if the logic still
  // shows the code. Alpha returns to 7; keeper went from 3 to 81 and then to 5, which must stay.
  EXPECT_EQ(b->GetLogic()->m_dwState, 5u) << "moved on while handling 81";
  EXPECT_EQ(a->GetLogic()->m_dwState, 7u) << "the old state comes back";
}

TEST_F(ObjectSaveTest, Load_TruncatedOrDamagedStreamsFailCleanly) {
  auto a = Make(), b = Make();
  Dress(*a, *b);
  CSceneObject* saved[] = {a.get(), b.get()};
  CMemObjectStream out;
  ASSERT_EQ(SaveObjects(&out, saved, 2), 1);
  const std::vector<BYTE> bytes(out.GetData(), out.GetData() + out.GetSize());

  auto a2 = Make(), b2 = Make();
  CSceneObject* loaded[] = {a2.get(), b2.get()};
  // Cuts at each byte up to 2000, which takes in alpha's whole 1581 bytes with its data block and
  // part of beta; beyond that every seventh length is tried. The loads reuse the same two objects,
  // so a failed load must leave them fit for the next.
  for (size_t n = 0; n < bytes.size(); n += (n < 2000 ? 1 : 7)) {
    CMemObjectStream in(bytes.data(), (DWORD)n);
    EXPECT_EQ(LoadObjects(&in, loaded, 2), 0) << "cut to " << n;
  }

  // A data-block size far beyond what the stream holds.
  std::vector<BYTE> huge = bytes;
  // The last four bytes of alpha's logic record hold its data size, low byte first. They become
  // 0x7FFFFFF0, still positive as a signed int, so a test for negative sizes would not catch it.
  const size_t nSizeWord = kPerObject - 4;
  huge[nSizeWord] = 0xF0;
  huge[nSizeWord + 1] = huge[nSizeWord + 2] = 0xFF;
  huge[nSizeWord + 3] = 0x7F;
  CMemObjectStream in(huge.data(), (DWORD)huge.size());
  EXPECT_EQ(LoadObjects(&in, loaded, 2), 0);

  // A slot logic that is no longer registered.
  CLogic* pTouch = m_Logics.Lookup("TOUCH");
  // The pointer is fetched first, because the map can no longer give it after RemoveKey, and the
  // prototype is then deleted by hand.
  m_Logics.m_Logics.RemoveKey("TOUCH");
  delete pTouch;
  CMemObjectStream again(bytes.data(), (DWORD)bytes.size());
  EXPECT_EQ(LoadObjects(&again, loaded, 2), 0);
}

TEST_F(ObjectSaveTest, Messages_TheAttachedObjectDecidesAndANullStreamFails) {
  auto a = Make();
  CRefusingAttachment* pAttached = new CRefusingAttachment();
  a->GetLogic()->m_pAttached = pAttached;
  CMemObjectStream out;
  EXPECT_EQ(AniObjectMessage(a.get(), &out, OBJMSG_PREPARE, 0, 0), 1);
  EXPECT_EQ(AniObjectMessage(a.get(), &out, OBJMSG_WRITE, 0, 0), 0);
  EXPECT_EQ(pAttached->m_nCalls, 2);
  // A null stream is refused before the attachment is asked: the count goes from 2 to 3 only
  // through message 12 below.
  EXPECT_EQ(AniObjectMessage(a.get(), nullptr, OBJMSG_PREPARE, 0, 0), 0);
  EXPECT_EQ(SceneObjectMessage(a.get(), nullptr, OBJMSG_PREPARE, 0, 0), 0);
  EXPECT_EQ(LogicMessage(a->GetLogic(), nullptr, OBJMSG_PREPARE, 0, 0), 0);
  EXPECT_EQ(SceneObjectMessage(a.get(), &out, 12, 0, 0), 1) << "other messages go to the logic only";
  EXPECT_EQ(pAttached->m_nCalls, 3);
}

TEST_F(ObjectSaveTest, Save_ANameThatDoesNotFitItsFieldFails) {
  auto a = Make();
  // The field needs room for the closing zero: OBJSAVE_NAME_FIELD letters are one too many, and
  // one less just fits.
  a->m_sName = CString('N', OBJSAVE_NAME_FIELD);
  CSceneObject* saved[] = {a.get()};
  CMemObjectStream out;
  EXPECT_EQ(SaveObjects(&out, saved, 1), 0) << "a cut name would load as another";
  a->m_sName = CString('N', OBJSAVE_NAME_FIELD - 1);
  CMemObjectStream ok;
  EXPECT_EQ(SaveObjects(&ok, saved, 1), 1);
}

}  // namespace

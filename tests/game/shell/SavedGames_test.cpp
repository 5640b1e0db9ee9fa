// Saved games over the game started headless: a level played, saved through the manager, read
// back into a new play screen; damaged files and blocks refused with the file kept; a save that
// fails half-way; the end of a resumed game.
#include "shell/SavedGames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../play/YardTestSupport.h"
#include "net/KesEnc.h"
#include "play/PlayBelts.h"
#include "play/PlayState.h"
#include "scene/SaveBytes.h"
#include "shell/CommandIds.h"
#include "shell/GameStateMgr.h"
#include "shell/GameUtil.h"
#include "shell/MessageBoxState.h"
#include "shell/Settings.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes ReadBytes(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes bytes(size_t(in.tellg()));
  in.seekg(0);
  in.read((char*)bytes.data(), (std::streamsize)bytes.size());
  return bytes;
}

void WriteBytes(const std::string& sPath, const Bytes& bytes) {
  std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// The block of a saved-game file; empty when the letters do not unscramble.
Bytes BlockOf(const Bytes& file) {
  Bytes block(SAVEDGAME_FILE_SIZE);
  int nCount = 0;
  Bytes text(file.begin(), file.begin() + SAVEDGAME_TAG_OFFSET);
  text.push_back(0);
  if (!KesEncUnscrambleBuffer((const char*)text.data(), block.data(), (int)block.size(), &nCount, 0)) return {};
  block.resize(size_t(nCount));
  return block;
}

// A file as the game writes it, around any block.
Bytes FileOf(const Bytes& block, int nMode) {
  Bytes file(SAVEDGAME_FILE_SIZE, 0);
  EXPECT_TRUE(KesEncScrambleBuffer(block.data(), (int)block.size(), (char*)file.data(), (int)file.size(), 0));
  file[SAVEDGAME_TAG_OFFSET] = SAVEDGAME_TAG;
  file[SAVEDGAME_MODE_OFFSET] = BYTE(nMode);
  return file;
}

class CSavedGameTest : public yardtest::CYardTest {
protected:
  void SetUp() override {
    CYardTest::SetUp();
    g_bNeverDoGameHints = 1;
    g_bResumedGame = 0;
    g_nStartLevel = 1;
    m_sScenic = g_sScenicSavePath;
    m_sCourier = g_sCourierSavePath;
  }
  void TearDown() override {
    SetSavedGameWriteBudgetForTesting(-1);
    g_StateMgr.Term();
    g_bNeverDoGameHints = 0;
    CYardTest::TearDown();
  }
  CPlayState* Play() const { return dynamic_cast<CPlayState*>(g_StateMgr.m_pCurrent); }
  int CurrentId() const { return g_StateMgr.m_pCurrent != nullptr ? g_StateMgr.m_pCurrent->m_nId : -1; }
  void Pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  template <class Pred>
  bool PlayUntil(Pred pred, int nMaxFrames = 4000) {
    for (int i = 0; i < nMaxFrames; ++i) {
      if (pred()) return true;
      if (Play() == nullptr) return false;
      g_dwFrameDelta = 16;
      g_dwGameTime += 16;
      Play()->Update();
      Pump();
    }
    return pred();
  }
  void Command(int nId, LPARAM lParam) { SendMessageA(g_hMainWnd, WM_COMMAND, (WPARAM)nId, lParam); }
  // A game of that mode played into its first level, with trains loading and points scored.
  void PlayInto(int nMode) {
    g_nGameMode = nMode;
    ASSERT_TRUE(g_StateMgr.ChangeState(STATE_PLAY, 0, 0, 0));
    ASSERT_TRUE(PlayUntil([&] { return Play()->m_nPhase == PHASE_PLAYING; }));
    ASSERT_TRUE(PlayUntil([] { return g_TrainMgr.AnyTrainInState(TRAIN_LOADING); }));
    Command(ID_ADDSCORE, 120);
  }
  // The open box shows the language text of that id.
  static bool BoxSays(const char* pszId) {
    char szText[MESSAGEBOX_INFO_TEXT_SIZE];
    GetInfoString(pszId, szText, (int)sizeof(szText), "");
    // The box shows its body in capitals.
    for (char* p = szText; *p != '\0'; ++p)
      if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    return g_StateMgr.m_pCurrent != nullptr && g_StateMgr.m_pCurrent->m_nId == STATE_MESSAGEBOX && szText[0] != '\0' &&
           std::string(g_MessageBoxParams.szBody) == szText;
  }
  void ToTitle() {
    ASSERT_TRUE(g_StateMgr.ChangeState(STATE_TITLE, 0, 0, 0));
    ASSERT_EQ(g_pPlayState, nullptr);
  }
  std::string m_sScenic, m_sCourier;
};

TEST_F(CSavedGameTest, RoundTrip_FileLayoutAndTheSameBlockAgain) {
  PlayInto(GAME_MODE_SCENIC);
  const int nScore = g_nScore, nLevel = g_nLevel, nSingles = PlayBeltsSinglesWaiting();
  const int nShown = Play()->m_ScoreDisplay.m_nValue;
  ASSERT_TRUE(g_GameMgr.SaveGame());
  const Bytes file = ReadBytes(m_sScenic);
  ASSERT_EQ(file.size(), size_t(SAVEDGAME_FILE_SIZE));
  EXPECT_EQ(file[SAVEDGAME_TAG_OFFSET], 'm');
  EXPECT_EQ(file[SAVEDGAME_MODE_OFFSET], 1);
  EXPECT_FALSE(FileExists(m_sScenic + ".tmp")) << "the temporary file is renamed over the save";
  const Bytes block = BlockOf(file);
  ASSERT_GE(block.size(), 200u);
  // The play screen's 50 words close the block: level and score are its words 1 and 2.
  const BYTE* pWords = block.data() + block.size() - 200;
  EXPECT_EQ(int(LeU32(pWords + 4)), nLevel);
  EXPECT_EQ(int(LeU32(pWords + 8)), nScore);
  EXPECT_EQ(int(LeU32(pWords + 42 * 4)), PHASE_PLAYING);
  EXPECT_EQ(file[2 * block.size() + 2], 0) << "the letters end with a NUL";

  ToTitle();

  // The chain read back into fresh modules writes the very same block.
  {
    CPlayState fresh;
    const BYTE* pEnd = block.data() + block.size();
    ASSERT_EQ(fresh.RestoreSavedGame(block.data(), pEnd), pEnd);
    Bytes again(CPlayState::SaveBound());
    const BYTE* pAgainEnd = fresh.WriteSavedGame(again.data());
    ASSERT_EQ(pAgainEnd - again.data(), (long)block.size());
    for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(again[i], block[i]) << "block byte " << i;
    g_TrainMgr.Term();
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_QorEngine.m_pTimedSpriteList->RemoveAll();
    PlayBeltsClear();
  }

  g_nScore = 0;
  g_nGameMode = GAME_MODE_SCENIC;
  ASSERT_TRUE(g_GameMgr.LoadGame());
  ASSERT_NE(Play(), nullptr);
  EXPECT_TRUE(g_bResumedGame);
  EXPECT_EQ(Play()->m_nPhase, PHASE_PLAYING);
  EXPECT_EQ(g_nScore, nScore);
  EXPECT_EQ(Play()->m_ScoreDisplay.m_nValue, nShown);
  EXPECT_EQ(PlayBeltsSinglesWaiting(), nSingles);
  EXPECT_TRUE(g_TrainMgr.AnyTrainInState(TRAIN_LOADING));
  // And play goes on from there, and saves again.
  EXPECT_TRUE(PlayUntil([] { return g_nPlayPhase == PHASE_PLAYING && g_dwGameTime > 0; }, 10));
  ASSERT_TRUE(g_GameMgr.SaveGame());
  EXPECT_EQ(BlockOf(ReadBytes(m_sScenic)).size(), block.size());
}

TEST_F(CSavedGameTest, DamagedSaves_RefusedAndTheFileKept) {
  PlayInto(GAME_MODE_SCENIC);
  ASSERT_TRUE(g_GameMgr.SaveGame());
  const Bytes good = ReadBytes(m_sScenic);
  const Bytes block = BlockOf(good);
  ASSERT_FALSE(block.empty());
  ToTitle();

  // Where the records start: the belts' counts size them.
  const size_t nMain = 48 + 36 * LeU32(block.data() + 4);
  const size_t nSingles = 48 + 36 * LeU32(block.data() + nMain + 4);
  const size_t nLevel = nMain + nSingles, nCity = nLevel + 52, nTrains = nCity + 172;
  const size_t nWords = block.size() - 200;
  struct BlockCase {
    const char* pszWhat;
    size_t nOffset;
    DWORD dwValue;
  } const blockCases[] = {
      {"main belt count beyond its capacity", 4, 51},
      {"singles belt count negative", nMain + 4, 0xFFFFFFFF},
      {"piece type 23 on the singles belt", nMain + 48, 23},
      {"level 0 in the parameters", nLevel, 0},
      {"level 1000 in the parameters", nLevel, 1000},
      {"a Courier game in the Scenic file", nLevel + 4, 2},
      {"layout 0", nLevel + 12, 0},
      {"layout 6", nLevel + 12, 6},
      {"highest piece type 23", nLevel + 24, 23},
      {"city 25", nCity, 25},
      {"four trains", nTrains, 4},
      {"game level 0", nWords + 4, 0},
      {"game level 1000", nWords + 4, 1000},
      {"phase 0", nWords + 42 * 4, 0},
      {"phase 12", nWords + 42 * 4, 12},
      {"a scheduled command", nWords + 45 * 4, ID_EXIT},
      {"bonus car at 101 percent", nWords + 6 * 4, 101},
      {"tip page 99", nWords + 22 * 4, 99},
  };
  std::vector<std::pair<std::string, Bytes>> badBlocks;
  for (const BlockCase& c : blockCases) {
    Bytes bad = block;
    PutU32(bad.data() + c.nOffset, c.dwValue);
    badBlocks.emplace_back(c.pszWhat, bad);
  }
  badBlocks.emplace_back("block cut short", Bytes(block.begin(), block.end() - 4));
  badBlocks.emplace_back("block of one byte", Bytes(1, 0));
  for (const auto& [sWhat, bad] : badBlocks) {
    SCOPED_TRACE(sWhat);
    g_nGameMode = GAME_MODE_SCENIC;
    CPlayState fresh;
    EXPECT_EQ(fresh.RestoreSavedGame(bad.data(), bad.data() + bad.size()), nullptr);
    g_TrainMgr.Term();
    g_QorEngine.m_pSceneMgr->FreeAll();
    g_QorEngine.m_pTimedSpriteList->RemoveAll();
    PlayBeltsClear();
  }

  Bytes tag = good, mode2 = good, mode0 = good, letter = good, endless = good;
  tag[SAVEDGAME_TAG_OFFSET] = 'n';
  mode2[SAVEDGAME_MODE_OFFSET] = 2;
  mode0[SAVEDGAME_MODE_OFFSET] = 0;
  letter[10] = letter[10] == 'a' ? 'b' : 'a';
  std::fill(endless.begin(), endless.begin() + SAVEDGAME_TAG_OFFSET, 'a');
  const std::pair<const char*, Bytes> files[] = {
      {"1,899,999 bytes", Bytes(good.begin(), good.end() - 1)},
      {"empty file", Bytes()},
      {"wrong tag", tag},
      {"mode byte of the other file", mode2},
      {"mode byte 0", mode0},
      {"a changed letter", letter},
      {"letters up to the tag, no end", endless},
  };
  for (const auto& [pszWhat, file] : files) {
    SCOPED_TRACE(pszWhat);
    WriteBytes(m_sScenic, file);
    g_nGameMode = GAME_MODE_SCENIC;
    EXPECT_FALSE(g_GameMgr.LoadGame());
    EXPECT_EQ(g_pPlayState, nullptr);
    EXPECT_FALSE(g_bResumedGame);
    EXPECT_EQ(ReadBytes(m_sScenic), file) << "the damaged file is kept as it was";
  }

  // Through the title's command, a damaged file and a damaged block both end on the title under
  // the load-failure box, the file untouched.
  const std::pair<const char*, Bytes> viaCommand[] = {
      {"wrong tag", tag},
      {"a Courier game in the Scenic file", FileOf(badBlocks[5].second, GAME_MODE_SCENIC)},
      // Refused after the yard was built: none of its scenery may outlive the screen.
      {"game level 0", FileOf(badBlocks[11].second, GAME_MODE_SCENIC)},
  };
  for (const auto& [pszWhat, file] : viaCommand) {
    SCOPED_TRACE(pszWhat);
    WriteBytes(m_sScenic, file);
    g_nGameMode = GAME_MODE_COURIER;
    Command(ID_LOADGAME, GAME_MODE_SCENIC);
    Pump();
    EXPECT_EQ(g_pPlayState, nullptr) << "back on the title";
    ASSERT_NE(g_StateMgr.m_pCovered, nullptr) << "the load-failure box";
    EXPECT_EQ(g_StateMgr.m_pCovered->m_nId, STATE_TITLE);
    EXPECT_EQ(CurrentId(), STATE_MESSAGEBOX);
    EXPECT_FALSE(g_bResumedGame);
    g_StateMgr.PopState();
    EXPECT_EQ(ReadBytes(m_sScenic), file);
  }

  // 1,900,001 bytes: read up to the fixed size and accepted.
  Bytes longer = good;
  longer.push_back('x');
  WriteBytes(m_sScenic, longer);
  g_nGameMode = GAME_MODE_SCENIC;
  ASSERT_TRUE(g_GameMgr.LoadGame());
  ASSERT_NE(Play(), nullptr);
  EXPECT_EQ(Play()->m_nPhase, PHASE_PLAYING);
}

TEST_F(CSavedGameTest, FailedLoad_PlayModeUnchanged) {
  PlayInto(GAME_MODE_SCENIC);
  ASSERT_TRUE(g_GameMgr.SaveGame());
  ToTitle();
  // The Scenic game written into the Courier file: its mode byte names the other file.
  WriteBytes(m_sCourier, ReadBytes(m_sScenic));
  g_nGameMode = GAME_MODE_SCENIC;
  Command(ID_LOADGAME, GAME_MODE_COURIER);
  EXPECT_EQ(g_nGameMode, GAME_MODE_SCENIC);
  EXPECT_EQ(g_pPlayState, nullptr);
  g_StateMgr.PopState();
  // A mode with no file, and no mode at all.
  ASSERT_TRUE(g_GameMgr.DeleteSavedGame(GAME_MODE_COURIER));
  g_nGameMode = GAME_MODE_COURIER;
  EXPECT_FALSE(g_GameMgr.LoadGame());
  EXPECT_EQ(g_nGameMode, GAME_MODE_COURIER);
  g_nGameMode = 0;
  EXPECT_FALSE(g_GameMgr.LoadGame());
  EXPECT_EQ(g_nGameMode, 0);
}

TEST_F(CSavedGameTest, SaveFailingHalfWay_KeepsTheOldSaveAndPlayGoesOn) {
  PlayInto(GAME_MODE_COURIER);
  // The save box says whether a Courier game is saved already.
  Command(ID_SAVEGAME, 0);
  EXPECT_TRUE(BoxSays("MSG_SAVECONFIRM_HARDCORE"));
  g_StateMgr.PopState();
  ASSERT_TRUE(g_GameMgr.SaveGame());
  Command(ID_SAVEGAME, 0);
  EXPECT_TRUE(BoxSays("MSG_SAVECONFIRM2_HARDCORE"));
  g_StateMgr.PopState();
  const Bytes old = ReadBytes(m_sCourier);
  Command(ID_ADDSCORE, 500);
  SetSavedGameWriteBudgetForTesting(SAVEDGAME_FILE_SIZE / 2);
  EXPECT_FALSE(g_GameMgr.SaveGame());
  EXPECT_EQ(ReadBytes(m_sCourier), old);
  EXPECT_FALSE(FileExists(m_sCourier + ".tmp"));
  // Through the pause menu's Yes: the failure box over the running game.
  SetSavedGameWriteBudgetForTesting(100);
  g_nMessageBoxAnswer = ID_YES;
  Command(ID_MSGBOXCLOSED, ID_REPLY_SAVE);
  ASSERT_NE(g_StateMgr.m_pCovered, nullptr);
  EXPECT_EQ(g_StateMgr.m_pCovered->m_nId, STATE_PLAY);
  EXPECT_EQ(CurrentId(), STATE_MESSAGEBOX);
  EXPECT_TRUE(BoxSays("ERROR_SAVEGAME"));
  EXPECT_EQ(ReadBytes(m_sCourier), old);
  g_StateMgr.PopState();
  // With room again the same command saves and leaves for the title.
  SetSavedGameWriteBudgetForTesting(-1);
  Command(ID_MSGBOXCLOSED, ID_REPLY_SAVE);
  EXPECT_EQ(CurrentId(), STATE_TITLE);
  EXPECT_NE(ReadBytes(m_sCourier), old);
}

TEST_F(CSavedGameTest, ResumedGameEnd_DeletesOnlyTheFileItCameFrom) {
  PlayInto(GAME_MODE_COURIER);
  ASSERT_TRUE(g_GameMgr.SaveGame());
  ToTitle();
  PlayInto(GAME_MODE_SCENIC);
  ASSERT_TRUE(g_GameMgr.SaveGame());
  ToTitle();
  EXPECT_EQ(g_GameMgr.CountSavedGames(), 2);
  EXPECT_TRUE(g_GameMgr.AnySavedGameExists());
  EXPECT_FALSE(g_GameMgr.SavedGameExists(3));
  EXPECT_FALSE(g_GameMgr.DeleteSavedGame(0));

  // A game that was not resumed leaves the saves alone when it is lost.
  PlayInto(GAME_MODE_SCENIC);
  Command(ID_SETPHASE, PHASE_GAMEOVER);
  EXPECT_EQ(g_GameMgr.CountSavedGames(), 2);
  ToTitle();

  // With both saved, the LOAD dialog asks; its Courier button resumes the Courier game.
  g_nGameMode = GAME_MODE_SCENIC;
  ASSERT_TRUE(g_StateMgr.PushState(STATE_LOAD, 0, 0, 0));
  Command(ID_COURIERPLAY, 0);
  Pump();
  ASSERT_NE(Play(), nullptr);
  EXPECT_EQ(g_nGameMode, GAME_MODE_COURIER);
  EXPECT_EQ(g_LevelParams.m_nMode, GAME_MODE_COURIER);
  EXPECT_TRUE(g_bResumedGame);
  ToTitle();

  g_nGameMode = GAME_MODE_SCENIC;
  ASSERT_TRUE(g_GameMgr.LoadGame());
  // The mode changes under the running game: its end still deletes the file it came from.
  g_nGameMode = GAME_MODE_COURIER;
  Command(ID_SETPHASE, PHASE_GAMEOVER);
  EXPECT_FALSE(g_GameMgr.SavedGameExists(GAME_MODE_SCENIC));
  EXPECT_TRUE(g_GameMgr.SavedGameExists(GAME_MODE_COURIER));
  ToTitle();
  EXPECT_EQ(g_GameMgr.CountSavedGames(), 1);
  EXPECT_TRUE(g_GameMgr.DeleteSavedGame(GAME_MODE_COURIER));
  EXPECT_FALSE(g_GameMgr.AnySavedGameExists());
  EXPECT_FALSE(g_GameMgr.DeleteSavedGame(GAME_MODE_COURIER)) << "nothing left to delete";
}

}  // namespace

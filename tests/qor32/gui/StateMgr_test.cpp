/*
 * Checks which hooks CStateMgr calls, in which order and with which ids, when a state is changed,
 * pushed, popped or torn down. A factory callback hands the manager recording states, which append
 * their calls to one shared log; a test clears the log, makes a request and compares the joined
 * log with the expected sequence. A count of living recording states runs beside it, because
 * construction is not logged. SetUp resets log, failure list and count before it installs the
 * callback, and TearDown calls Term before it expects the count to be zero.
 */
#include "gui/StateMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every call of the recording states, as "<state id>:<call>(<argument>)".
std::vector<std::string> g_Log;
// Ids whose Init fails, and the number of recording states alive.
std::vector<int> g_FailInit;
int g_nAlive = 0;

// Joins the log with single spaces, so one string comparison checks both the calls and their
// order; an empty log gives "".
std::string Calls() {
  std::string s;
  for (const std::string& c : g_Log) s += (s.empty() ? "" : " ") + c;
  return s;
}

class CRecordState : public CState {
public:
  explicit CRecordState(int nMadeAs) : m_nMadeAs(nMadeAs) { ++g_nAlive; }
  ~CRecordState() override {
    // -2 marks a call without an argument. -1 could not serve, since hooks really receive it, as
    // in "3:Enter(-1)".
    Log("Delete", -2);
    --g_nAlive;
  }
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override {
    // Logged before the failure check, so a refused Init still shows up in the log.
    Log("Init", nId);
    CState::Init(nId, dwParam1, dwParam2, dwFlags);
    for (int n : g_FailInit)
      if (n == nId) return false;
    return true;
  }
  bool OnEnter(int n) override { return Log("Enter", n); }
  bool OnLeave(int n) override { return Log("Leave", n); }
  bool OnCovered(int n) override { return Log("Covered", n); }
  bool OnUncovered(int n) override { return Log("Uncovered", n); }

private:
  bool Log(const char* pszCall, int nArg) {
    // Labels the line with the id the object was made for, not with m_nId, which CState::Term sets
    // back to -1.
    std::string sLine = std::to_string(m_nMadeAs);
    sLine.append(1, ':').append(pszCall);
    if (nArg != -2) sLine.append(1, '(').append(std::to_string(nArg)).append(1, ')');
    g_Log.push_back(sLine);
    return true;
  }
  int m_nMadeAs;
};

// Knows the ids 1..30 except 13.
CState* MakeState(int nId, DWORD, DWORD, DWORD) {
  // 13 is a hole inside the range, which gives the tests an ordinary looking id that the factory
  // cannot make.
  if (nId < 1 || nId > 30 || nId == 13) return nullptr;
  return new CRecordState(nId);
}

class StateMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_Log.clear();
    g_FailInit.clear();
    g_nAlive = 0;
    ASSERT_TRUE(m_Mgr.Init(MakeState));
  }
  void TearDown() override {
    m_Mgr.Term();
    EXPECT_EQ(g_nAlive, 0) << "every state made is deleted";
  }
  // Current state 3, log cleared.
  void StartAt3() {
    ASSERT_TRUE(m_Mgr.ChangeState(3, 0, 0, 0));
    g_Log.clear();
  }
  CStateMgr m_Mgr;
};

TEST(StateTest, BaseHooks_InitStoresResetClears) {
  CState state;
  EXPECT_EQ(state.m_nId, -1);
  EXPECT_TRUE(state.Init(7, 11, 12, 0x40));
  EXPECT_EQ(state.m_nId, 7);
  EXPECT_EQ(state.m_dwParam1, 11u);
  EXPECT_EQ(state.m_dwParam2, 12u);
  EXPECT_EQ(state.m_dwFlags, 0x40u);
  EXPECT_TRUE(state.OnEnter(-1) && state.OnLeave(3) && state.Update() && state.OnCovered(5) && state.OnUncovered(5));
  // One hook returning true would make the whole chain true, so this single check covers all the
  // input hooks.
  EXPECT_FALSE(state.OnCommand(0, 42023, 0) || state.OnPaint() || state.OnChar('a', 0) || state.OnKeyDown(27, 0) ||
               state.OnKeyUp(27, 0) || state.OnMouseMove(0, 1, 2) || state.OnLButtonDown(0, 1, 2) ||
               state.OnRButtonDown(0, 1, 2) || state.OnLButtonUp(0, 1, 2) || state.OnRButtonUp(0, 1, 2) ||
               state.OnMouseOther(0, 1, 2))
      << "input hooks consume nothing by default";
  state.Term();
  EXPECT_EQ(state.m_nId, -1);
  EXPECT_EQ(state.m_dwParam1 | state.m_dwParam2 | state.m_dwFlags, 0u);
}

TEST_F(StateMgrTest, ChangeState_OldLeavesBeforeNewInits_PrevIdKept) {
  ASSERT_TRUE(m_Mgr.ChangeState(3, 5, 6, 0x8));
  EXPECT_EQ(Calls(), "3:Init(3) 3:Enter(-1)");
  EXPECT_EQ(m_Mgr.m_nPrevStateId, -1);
  EXPECT_EQ(m_Mgr.m_pCurrent->m_dwParam1, 5u);
  EXPECT_EQ(m_Mgr.m_pCurrent->m_dwFlags, 0x8u);

  g_Log.clear();
  ASSERT_TRUE(m_Mgr.ChangeState(9, 0, 0, 0));
  // The old state learns the id that follows it (9), the new one the id it replaces (3). The old
  // object is gone before the new one's Init runs.
  EXPECT_EQ(Calls(), "3:Leave(9) 3:Delete 9:Init(9) 9:Enter(3)");
  EXPECT_EQ(m_Mgr.m_nPrevStateId, 3);
  EXPECT_EQ(m_Mgr.m_pCurrent->m_nId, 9);
  EXPECT_EQ(g_nAlive, 1);
}

TEST_F(StateMgrTest, RefusedRequests_ChangeNothing) {
  StartAt3();
  CState* pBefore = m_Mgr.m_pCurrent;
  struct {
    const char* pszWhat;
    // Lambdas without captures convert to plain function pointers, which lets one table hold all
    // the requests.
    bool (*pfnTry)(CStateMgr&);
  } const cases[] = {
      {"change to -1", [](CStateMgr& m) { return m.ChangeState(-1, 0, 0, 0); }},
      {"change to an unknown id", [](CStateMgr& m) { return m.ChangeState(13, 0, 0, 0); }},
      {"push -1", [](CStateMgr& m) { return m.PushState(-1, 0, 0, 0); }},
      {"push an unknown id", [](CStateMgr& m) { return m.PushState(13, 0, 0, 0); }},
      {"pop without a dialog", [](CStateMgr& m) { return m.PopState(); }},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.pfnTry(m_Mgr)) << c.pszWhat;
    // Compares the pointer, not the id, so a freshly made state 3 would not pass for the old one.
    EXPECT_EQ(m_Mgr.m_pCurrent, pBefore) << c.pszWhat;
    EXPECT_EQ(m_Mgr.m_pCovered, nullptr) << c.pszWhat;
    EXPECT_EQ(m_Mgr.m_nPrevStateId, -1) << c.pszWhat;
  }
  EXPECT_EQ(Calls(), "") << "the running state is told nothing";
  EXPECT_EQ(g_nAlive, 1);
}

TEST_F(StateMgrTest, PushThenPop_CallOrderOnBothStates) {
  StartAt3();
  CState* pBeneath = m_Mgr.m_pCurrent;
  ASSERT_TRUE(m_Mgr.PushState(7, 1, 2, 0));
  EXPECT_EQ(m_Mgr.m_pCovered, pBeneath);
  EXPECT_EQ(m_Mgr.m_pCurrent->m_nId, 7);
  // The dialog is entered with -1, not with the id of the state it covers.
  EXPECT_EQ(Calls(), "3:Covered(7) 7:Init(7) 7:Enter(-1)");

  g_Log.clear();
  ASSERT_TRUE(m_Mgr.PopState());
  // The state beneath is entered again without a second Init, so it carries on as the same object;
  // both of its hooks receive the closed dialog's id.
  EXPECT_EQ(Calls(), "7:Leave(3) 7:Delete 3:Uncovered(7) 3:Enter(7)");
  EXPECT_EQ(m_Mgr.m_pCurrent, pBeneath);
  EXPECT_EQ(m_Mgr.m_pCovered, nullptr);
  EXPECT_EQ(m_Mgr.m_nPrevStateId, -1) << "a dialog is no state change";
}

TEST_F(StateMgrTest, PushWhileDialogOpen_RefusedAndCreatesNothing) {
  StartAt3();
  ASSERT_TRUE(m_Mgr.PushState(7, 0, 0, 0));
  g_Log.clear();
  EXPECT_FALSE(m_Mgr.PushState(8, 0, 0, 0));
  EXPECT_EQ(Calls(), "");
  // States 3 and 7. A third would mean that 8 was made before the push was refused, which the log
  // alone would not show.
  EXPECT_EQ(g_nAlive, 2);
  EXPECT_EQ(m_Mgr.m_pCurrent->m_nId, 7);
}

TEST_F(StateMgrTest, ChangeWhileDialogOpen_ReplacesDialogKeepsCovered) {
  StartAt3();
  CState* pBeneath = m_Mgr.m_pCurrent;
  ASSERT_TRUE(m_Mgr.PushState(7, 0, 0, 0));
  g_Log.clear();
  ASSERT_TRUE(m_Mgr.ChangeState(9, 0, 0, 0));
  // State 3 hears nothing of the swap; it stays covered until the pop below, which reports 9, the
  // dialog open at that time.
  EXPECT_EQ(Calls(), "7:Leave(9) 7:Delete 9:Init(9) 9:Enter(7)");
  EXPECT_EQ(m_Mgr.m_pCovered, pBeneath);

  g_Log.clear();
  ASSERT_TRUE(m_Mgr.PopState());
  EXPECT_EQ(Calls(), "9:Leave(3) 9:Delete 3:Uncovered(9) 3:Enter(9)");
}

TEST_F(StateMgrTest, ChangeWithFailingInit_LeavesNoCurrentState) {
  StartAt3();
  g_FailInit = {9};
  EXPECT_FALSE(m_Mgr.ChangeState(9, 0, 0, 0));
  // The old state is already deleted when Init fails, so there is nothing to fall back to and the
  // manager is left without a current state.
  EXPECT_EQ(Calls(), "3:Leave(9) 3:Delete 9:Init(9) 9:Delete") << "the failed state is released, never entered";
  EXPECT_EQ(m_Mgr.m_pCurrent, nullptr);
  EXPECT_EQ(m_Mgr.m_nPrevStateId, 3);

  g_Log.clear();
  ASSERT_TRUE(m_Mgr.ChangeState(4, 0, 0, 0)) << "the next change recovers";
  EXPECT_EQ(Calls(), "4:Init(4) 4:Enter(-1)");
  // With no current state to come from, the previous id becomes -1 again and the 3 kept by the
  // failed change is lost.
  EXPECT_EQ(m_Mgr.m_nPrevStateId, -1);
}

TEST_F(StateMgrTest, PushWithFailingInit_StateBeneathStaysCurrent) {
  StartAt3();
  CState* pBeneath = m_Mgr.m_pCurrent;
  g_FailInit = {7};
  EXPECT_FALSE(m_Mgr.PushState(7, 0, 0, 0));
  // A failed push is undone with Uncovered alone. Unlike a pop it sends no Enter, because state 3
  // was never left.
  EXPECT_EQ(Calls(), "3:Covered(7) 7:Init(7) 7:Delete 3:Uncovered(7)");
  EXPECT_EQ(m_Mgr.m_pCurrent, pBeneath);
  EXPECT_EQ(m_Mgr.m_pCovered, nullptr);
  EXPECT_TRUE(m_Mgr.PushState(8, 0, 0, 0)) << "a dialog can open again";
}

TEST_F(StateMgrTest, PopAfterFailedChangeInDialog_EntersWithNoDialogId) {
  StartAt3();
  ASSERT_TRUE(m_Mgr.PushState(7, 0, 0, 0));
  g_FailInit = {9};
  EXPECT_FALSE(m_Mgr.ChangeState(9, 0, 0, 0));
  g_Log.clear();
  ASSERT_TRUE(m_Mgr.PopState());
  // The failed change already deleted dialog 7, so the pop has nothing to leave or delete and
  // passes -1 as the dialog's id.
  EXPECT_EQ(Calls(), "3:Uncovered(-1) 3:Enter(-1)");
  EXPECT_EQ(m_Mgr.m_pCurrent->m_nId, 3);
}

TEST_F(StateMgrTest, TermAndReInit_DeleteBothStates) {
  StartAt3();
  ASSERT_TRUE(m_Mgr.PushState(7, 0, 0, 0));
  g_Log.clear();
  ASSERT_TRUE(m_Mgr.Init(MakeState));
  // Init on a manager in use drops both states without calling Leave or Uncovered.
  EXPECT_EQ(Calls(), "7:Delete 3:Delete") << "current first, then covered";
  EXPECT_EQ(g_nAlive, 0);
  EXPECT_EQ(m_Mgr.m_pCurrent, nullptr);
  EXPECT_EQ(m_Mgr.m_pCovered, nullptr);
  ASSERT_TRUE(m_Mgr.ChangeState(3, 0, 0, 0));

  m_Mgr.Term();
  // The second call finds nothing left to release and must not delete again; TearDown adds a
  // third.
  m_Mgr.Term();
  EXPECT_EQ(g_nAlive, 0);
  EXPECT_EQ(m_Mgr.m_pfnCreate, nullptr);
  EXPECT_EQ(m_Mgr.CreateState(3), nullptr) << "no callback, no state";
  EXPECT_FALSE(m_Mgr.DeleteState(nullptr));
}

// The game's manager swaps the callback for its own factory.
class CFactoryMgr : public CStateMgr {
public:
  CState* CreateState(int nId) override { return nId == 42 ? new CRecordState(42) : nullptr; }
};

TEST_F(StateMgrTest, OverriddenCreateState_IsTheFactory) {
  // This manager is destroyed before TearDown runs, so the count there reaches zero only if its
  // destructor releases state 42.
  CFactoryMgr mgr;
  ASSERT_TRUE(mgr.Init(nullptr));
  // MakeState would have made a 3, so the refusal shows that the override decides.
  EXPECT_FALSE(mgr.ChangeState(3, 0, 0, 0));
  ASSERT_TRUE(mgr.ChangeState(42, 0, 0, 0));
  EXPECT_EQ(mgr.m_pCurrent->m_nId, 42);
}

}  // namespace

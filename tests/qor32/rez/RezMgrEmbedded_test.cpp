// The archive the build embeds, found the way the game finds it.
#include <gtest/gtest.h>

#include <string>

#include "Resources.h"
#include "rez/RezMgr.h"
#include "win32/win32_ext.h"
#include "win32/windows.h"

namespace {

TEST(CRezMgrEmbeddedTest, GameArchive_IsFoundThroughFindResourceA) {
  TrRegisterGameResources();
  TrRegisterGameResources();  // a second call changes nothing
  HMODULE hModule = GetModuleHandleA(nullptr);
  // The Windows call takes the name before the type, while TrRegisterResource below takes the type
  // first.
  HRSRC hRes = FindResourceA(hModule, "TINSELRAIL", "REZFILE");
  ASSERT_NE(hRes, nullptr);
  EXPECT_GT(SizeofResource(hModule, hRes), (DWORD)REZ_HEADER_SIZE);

  CRezMgr rez;
  // Leaving out the type still reaches the REZFILE resource; the next test shows that naming
  // another type fails.
  ASSERT_TRUE(rez.Open(hModule, "TINSELRAIL"));
  CRezItem* pLanguage = rez.FindItem("info\\language.kif");
  ASSERT_NE(pLanguage, nullptr);
  BYTE* pData = pLanguage->GetData();
  ASSERT_NE(pData, nullptr);
  // Built from pointer and size, so the text needs no terminating NUL.
  std::string sText((const char*)pData, pLanguage->GetSize());
  EXPECT_NE(sText.find("[language]"), std::string::npos) << sText;
  EXPECT_NE(sText.find("default=english"), std::string::npos) << sText;
  CRezItem* pConfig = rez.FindItem("INFO\\CONFIG.KIF");
  ASSERT_NE(pConfig, nullptr);
  EXPECT_EQ(pConfig->GetSize(), 0u);
}

TEST(CRezMgrEmbeddedTest, Open_RefusesMissingEmptyOrBadResources) {
  TrRegisterGameResources();
  HMODULE hModule = GetModuleHandleA(nullptr);
  // At 200 bytes this is longer than the 168-byte header, so BADREZ is refused for its contents,
  // not its length. It is static so that the bytes stay valid after the test returns.
  static const char kNotAnArchive[200] = "not an archive";
  TrRegisterResource("REZFILE", "EMPTYREZ", kNotAnArchive, 0);
  TrRegisterResource("REZFILE", "BADREZ", kNotAnArchive, sizeof kNotAnArchive);

  CRezMgr rez;
  EXPECT_FALSE(rez.Open(nullptr, "TINSELRAIL"));
  EXPECT_FALSE(rez.Open(hModule, nullptr));
  EXPECT_FALSE(rez.Open(hModule, "NOSUCHREZ"));
  EXPECT_FALSE(rez.Open(hModule, "TINSELRAIL", "PICDB")) << "wrong type";
  EXPECT_FALSE(rez.Open(hModule, "EMPTYREZ"));
  EXPECT_FALSE(rez.Open(hModule, "BADREZ"));
  ASSERT_TRUE(rez.Open(hModule, "TINSELRAIL", "REZFILE"));
  // Mounting needs the archive opened just before. After this failed mount and the successful one,
  // the last lookup shows that the tree still answers.
  EXPECT_FALSE(rez.Mount(hModule, "NOSUCHREZ", TRUE));
  EXPECT_TRUE(rez.Mount(hModule, "TINSELRAIL", FALSE)) << "an archive mounts over itself";
  EXPECT_NE(rez.FindItem("INFO\\LANGUAGE.KIF"), nullptr);
}

}  // namespace

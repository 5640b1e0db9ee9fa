/*
 * Checks data, menus and accelerator tables that are registered at run time and then fetched by
 * name through the usual resource calls. Data goes through find, load and lock, and the pointer at
 * the end is the registered one, so a registered array has to live as long as its resource is in
 * use.
 */
#include "Win32TestSupport.h"

#include <cstring>

namespace {
const char kArchive[] = "REZ archive bytes";
const char kPictures[] = "picture db";
}  // namespace

TEST(ResourceTest, FindsByTypeAndNameIgnoringCase) {
  TrRegisterResource("REZFILE", "TINSELRAIL", kArchive, sizeof kArchive);
  TrRegisterResource("PICDB", "Pictures", kPictures, sizeof kPictures);
  TrRegisterResource(RT_RCDATA, MAKEINTRESOURCEA(101), kPictures, 4);
  // RT_RCDATA is type 10, so "#10" with "#101" reaches the same entry as the integer forms.
  struct Case { LPCSTR name; LPCSTR type; const void* data; DWORD size; } cases[] = {
      {"TINSELRAIL", "REZFILE", kArchive, sizeof kArchive},
      {"tinselrail", "RezFile", kArchive, sizeof kArchive},
      {"PICTURES", "picdb", kPictures, sizeof kPictures},
      {MAKEINTRESOURCEA(101), RT_RCDATA, kPictures, 4},
      {"#101", "#10", kPictures, 4},  // "#n" names the integer id
  };
  for (auto& c : cases) {
    HRSRC r = FindResourceA(nullptr, c.name, c.type);
    ASSERT_NE(r, nullptr);
    HGLOBAL g = LoadResource(nullptr, r);
    EXPECT_EQ(LockResource(g), c.data);
    EXPECT_EQ(SizeofResource(nullptr, r), c.size);
  }
}

TEST(ResourceTest, MissingTypeAndNameAreTold) {
  TrRegisterResource("REZFILE", "TINSELRAIL", kArchive, sizeof kArchive);
  EXPECT_EQ(FindResourceA(nullptr, "OTHER", "REZFILE"), nullptr);
  // The error code tells which half of the lookup failed, and is read before another call can
  // replace it.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(nullptr, "TINSELRAIL", "NOSUCHTYPE"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(102), RT_RCDATA), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST(ResourceTest, ReRegistrationReplacesData) {
  TrRegisterResource("BLOB", "ONE", kArchive, 3);
  HRSRC first = FindResourceA(nullptr, "ONE", "BLOB");
  // The handle stands for the entry and not its bytes, so one obtained earlier gives the new
  // pointer and size.
  TrRegisterResource("BLOB", "ONE", kPictures, 5);
  EXPECT_EQ(FindResourceA(nullptr, "ONE", "BLOB"), first) << "handles stay valid";
  EXPECT_EQ(SizeofResource(nullptr, first), 5u);
  EXPECT_EQ(LockResource(LoadResource(nullptr, first)), (const void*)kPictures);
}

TEST(ResourceTest, StringTableIsEmpty) {
  // The buffer starts filled, so the clearing on failure is visible.
  char buf[8] = "junk";
  EXPECT_EQ(LoadStringA(nullptr, 42, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

class MenuTest : public Win32Test {};

TEST_F(MenuTest, LoadsTemplateAndChangesItemState) {
  // The template is a flat list: MF_POPUP opens a submenu whose items follow, and MF_END marks the
  // last item of a level. File takes the next three entries; Help carries MF_END itself, so the
  // bar has two items.
  const TrMenuItemTemplate items[] = {
      {MF_POPUP, 0, "&File"}, {0, 100, "&Open"}, {MF_SEPARATOR, 0, nullptr}, {MF_END | MF_GRAYED, 101, "E&xit"},
      {MF_POPUP | MF_END, 0, "&Help"}, {MF_END, 200, "&About"},
  };
  TrRegisterMenu("TestMenu", items, 6);
  HMENU m = LoadMenuA(nullptr, "TESTMENU");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenuItemCount(m), 2);
  HMENU file = GetSubMenu(m, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 100u);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u) << "separator";
  EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 1), 0), 200u);
  EXPECT_EQ(GetMenuState(m, 101, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED) << "found inside the popup";
  // These calls return the state before the change, so the item reports greyed while it is being
  // enabled.
  EXPECT_EQ(EnableMenuItem(m, 101, MF_ENABLED), (BOOL)MF_GRAYED);
  EXPECT_EQ(GetMenuState(m, 101, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(CheckMenuItem(m, 100, MF_CHECKED), (DWORD)MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(m, 100, MF_UNCHECKED), (DWORD)MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(m, 999, MF_GRAYED), (BOOL)-1);
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(DestroyMenu(m));
  EXPECT_EQ(GetMenuItemCount(file), -1) << "popups go with their menu";
  EXPECT_EQ(LoadMenuA(nullptr, "NoSuchMenu"), nullptr);
}

TEST_F(MenuTest, AcceleratorTablesLoadByName) {
  const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', 40014}};
  TrRegisterAccelerators("Keys", keys, 1);
  // Table names ignore case, and the handle can be destroyed once; a second attempt fails.
  HACCEL a = LoadAcceleratorsA(nullptr, "keys");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, "none"), nullptr);
  EXPECT_TRUE(DestroyAcceleratorTable(a));
  EXPECT_FALSE(DestroyAcceleratorTable(a));
}

/*
 * Looks up state names in one constant table, scanned front to back, so the order of its rows does
 * not matter.
 */
#include "shell/StateNames.h"

namespace {

struct StateName {
  int nId;
  const char* pszName;
};

const StateName kStateNames[] = {
    {STATE_LOGO, "LOGO"},         {STATE_LOGO2, "LOGO2"},
    {STATE_TITLE, "TITLE"},       {STATE_PLAY, "PLAY"},
    {STATE_MESSAGEBOX, "MESSAGEBOX"}, {STATE_MENU, "MENU"},
    {STATE_OPTIONS, "OPTIONS"},   {STATE_SCORENAME, "SCORENAME"},
    {STATE_SCORES, "SCORES"},     {STATE_EMAILCAPTURE, "EMAILCAPTURE"},
    {STATE_SELECT, "SELECT"},     {STATE_LOADING, "LOADING"},
    {STATE_NOCOMM, "NOCOMM"},     {STATE_LEVEL, "LEVEL"},
    {STATE_GAMEPLAY, "GAMEPLAY"}, {STATE_CITY, "CITY"},
    {STATE_DOWNLOAD, "DOWNLOAD"}, {STATE_LOAD, "LOAD"},
    {STATE_PICTURE, "PICTURE"},   {STATE_CREATE, "CREATE"},
};

}  // namespace

const char* GetStateName(int nId) {
  for (const StateName& entry : kStateNames)
    if (entry.nId == nId) return entry.pszName;
  // Reached by ids without a row, such as 11 or 17. SetStateCreator compares with this exact text
  // to refuse them.
  return "Unknown";
}

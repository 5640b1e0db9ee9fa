#pragma once

// Screen and dialog state ids; every other number makes no state.
#define STATE_LOGO 1
#define STATE_LOGO2 2
#define STATE_TITLE 3
#define STATE_PLAY 4
#define STATE_MESSAGEBOX 5
#define STATE_MENU 6
#define STATE_OPTIONS 7
#define STATE_SCORENAME 8
#define STATE_SCORES 9
#define STATE_EMAILCAPTURE 10
#define STATE_SELECT 16
#define STATE_LOADING 18
#define STATE_NOCOMM 19
#define STATE_LEVEL 20
#define STATE_GAMEPLAY 21
#define STATE_CITY 22
#define STATE_DOWNLOAD 23
#define STATE_LOAD 24
#define STATE_PICTURE 25
#define STATE_CREATE 26

#define STATE_FIRST_ID 1
#define STATE_LAST_ID 26

// The state's name, which is also its archive folder and the prefix of its sets; "Unknown" for
// an id that makes no state.
const char* GetStateName(int nId);

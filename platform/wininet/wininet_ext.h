// What the internet stand-in offers beyond WinINet: a redirect of every connection to a loopback
// port, so tests reach their own service under the game's host names (the Host header and the
// path stay as the game sends them).
#pragma once

#include "wininet/wininet.h"

// Every connection made after this call goes to 127.0.0.1:nPort whatever its host and port, with
// no proxy and no name lookup; 0 switches the redirect off. Without a call, the environment
// variable TR_INTERNET_LOOPBACK_PORT (read once, at the first InternetOpenA) sets it: the
// test-only setting through which an end-to-end run sends the whole game to its local service.
void TrInternetSetLoopbackPort(int nPort);
int TrInternetGetLoopbackPort(void);

// Handles open now (sessions, connections and requests): tests check that nothing leaks.
int TrInternetOpenHandleCount(void);

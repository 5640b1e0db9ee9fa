#pragma once

#include "app/QorApp.h"

// The game's application: hands out the static window and game objects instead of making new ones.
class CGameApp : public CQorApp {
public:
  CGameApp();
  ~CGameApp() override;

  CQorWnd* NewWindowObject() override;
  CQorGame* NewGameObject() override;
  // These end the static objects' use without freeing them.
  void DeleteWindowObject() override;
  void DeleteGameObject() override;
};

extern CGameApp g_App;

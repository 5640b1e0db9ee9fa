#pragma once

#include "shell/MessageBoxState.h"

#define CITY_PANEL_FRAME 14
#define CITY_PANEL_OFFSET_Y (-50)

// Offers the next two cities; the choice becomes the play screen's pending city.
class CCityState : public CMessageBoxState {
public:
  CCityState();
  bool Init(int nId, DWORD dwParam1, DWORD dwParam2, DWORD dwFlags) override;
  void Term() override;
  bool CreateButtons() override;
  bool OnCommand(int nNotify, int nId, LPARAM lParam) override;
  bool Show(bool bRedraw) override;

  int m_anCities[2];  // the offered city numbers
};

CState* NewCityState();

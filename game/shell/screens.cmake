# Logo, loading, title, pause menu, options and tips screens, and the transitions.
target_sources(tinselrail_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GamePlayTipsState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadingState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogoState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionsState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenWipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TitleState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transitions.cpp)

# The shell's screens and transitions; the run tests go through the real start-up.
tr_add_test(screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GamePlayTipsState_test.cpp ${CMAKE_CURRENT_LIST_DIR}/LoadingState_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LogoState_test.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuState_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OptionsState_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AboutBox_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TitleState_test.cpp ${CMAKE_CURRENT_LIST_DIR}/Transitions_test.cpp
  LIBS tinselrail_game tinselrail_res qor platform)

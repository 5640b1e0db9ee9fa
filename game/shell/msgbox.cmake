# Message boxes and the dialog base; included from game/shell/CMakeLists.txt.
target_sources(tinselrail_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBoxState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AboutBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmailPost.cpp)

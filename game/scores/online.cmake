# The online dialogs of the title screen; included from game/scores/CMakeLists.txt.
target_sources(tinselrail_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DownloadState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmailCaptureState.cpp)

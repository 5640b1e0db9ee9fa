# Text labels; included from game/shell/CMakeLists.txt.
target_sources(tinselrail_game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TextStyle.cpp)

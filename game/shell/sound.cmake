# The game's named sounds and its music tracks.
target_sources(tinselrail_game PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GameSounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Music.cpp)

# The game's named sounds and its music tracks, on a manually mixed sound device.
pkg_check_modules(GAME_SOUND_TEST_DEPS REQUIRED IMPORTED_TARGET sndfile vorbisenc vorbisfile vorbis ogg)
tr_add_test(game_sound_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GameSounds_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Music_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/qor32/libs/DSndMgr/SoundFixtures.cpp
  LIBS tinselrail_game qor platform PkgConfig::GAME_SOUND_TEST_DEPS)
add_dependencies(game_sound_test rezpack)
target_include_directories(game_sound_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/qor32/libs/DSndMgr)
target_compile_definitions(game_sound_test PRIVATE REZPACK_EXE="$<TARGET_FILE:rezpack>")

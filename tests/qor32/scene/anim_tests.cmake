# The animation player on display objects, and object save and load.
include(${CMAKE_CURRENT_LIST_DIR}/ani_fixtures.cmake)
pkg_check_modules(ANIM_TEST_DEPS REQUIRED IMPORTED_TARGET sndfile vorbisenc vorbisfile vorbis ogg)
tr_add_test(qor32_anim_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AniPlayer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ObjectSave_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/qor32/libs/DSndMgr/SoundFixtures.cpp
  LIBS qor platform PkgConfig::ANIM_TEST_DEPS)
add_dependencies(qor32_anim_test soundparts_ani_fixtures)
target_include_directories(qor32_anim_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/qor32/libs/DSndMgr)
target_compile_definitions(qor32_anim_test PRIVATE SP_ANI_ARCHIVE="${SP_ANI_ARCHIVE}")

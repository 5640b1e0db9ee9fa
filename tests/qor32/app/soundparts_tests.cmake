# The sound-set manager and the animation map; sound items are made by the tests, ANI items by trani.
include(${CMAKE_CURRENT_LIST_DIR}/../scene/ani_fixtures.cmake)
pkg_check_modules(SOUNDPARTS_TEST_DEPS REQUIRED IMPORTED_TARGET sndfile vorbisenc vorbisfile vorbis ogg)
tr_add_test(qor32_soundparts_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SoundSetMgr_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AniMap_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/qor32/libs/DSndMgr/SoundFixtures.cpp
  LIBS qor platform PkgConfig::SOUNDPARTS_TEST_DEPS)
add_dependencies(qor32_soundparts_test rezpack soundparts_ani_fixtures)
target_include_directories(qor32_soundparts_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/qor32/libs/DSndMgr)
target_compile_definitions(qor32_soundparts_test PRIVATE
  REZPACK_EXE="$<TARGET_FILE:rezpack>"
  SP_ANI_ARCHIVE="${SP_ANI_ARCHIVE}"
  SP_ANI_TREE="${SP_ANI_TREE}")

# Tests of the sound and music maker trsynth, and of the sound items it stages.
# Included from tests/assets/CMakeLists.txt; paths are relative to this file.
pkg_check_modules(TR_SYNTH_TEST_VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
set(_tr_synth_tests ${CMAKE_CURRENT_LIST_DIR}/synth)

tr_add_test(assets_synth_test
  SOURCES ${_tr_synth_tests}/Recipe_test.cpp ${_tr_synth_tests}/Render_test.cpp ${_tr_synth_tests}/OggWriter_test.cpp
  LIBS tr_synth_core PkgConfig::TR_SYNTH_TEST_VORBIS)

# Decodes every staged sound and music item, so it runs after the archive is staged.
tr_add_test(assets_sounds_test
  SOURCES ${_tr_synth_tests}/StagedSounds_test.cpp
  LIBS tr_synth_core PkgConfig::TR_SYNTH_TEST_VORBIS)
add_dependencies(assets_sounds_test tr_archive_stage)

# ANI items compiled by trani and packed by rezpack: the game's 26 animations under GAME/ANIS
# and the tests' own under TEST/ANIS, in one archive (target soundparts_ani_fixtures).
# Both test files include it; the paths reach every includer, the rules are made once.
set(SP_ANI_TREE ${CMAKE_BINARY_DIR}/tests/ani_fixtures/tree)
set(SP_ANI_ARCHIVE ${CMAKE_BINARY_DIR}/tests/ani_fixtures/anis.rez)
include_guard(GLOBAL)
set(_sp_game_anis ${CMAKE_SOURCE_DIR}/assets/archive/GAME/ANIS)
file(GLOB _sp_game_sources CONFIGURE_DEPENDS ${_sp_game_anis}/*.anitxt)
file(GLOB _sp_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/ani/*.anitxt)

set(SP_ANI_ITEMS)
foreach(_sp_pair IN ITEMS "GAME;${_sp_game_sources}" "TEST;${_sp_test_sources}")
  list(POP_FRONT _sp_pair _sp_folder)
  foreach(_sp_src ${_sp_pair})
    get_filename_component(_sp_stem ${_sp_src} NAME_WE)
    string(TOUPPER ${_sp_stem} _sp_stem)
    set(_sp_out ${SP_ANI_TREE}/${_sp_folder}/ANIS/${_sp_stem}.ANI)
    add_custom_command(OUTPUT ${_sp_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SP_ANI_TREE}/${_sp_folder}/ANIS
      COMMAND trani ${_sp_src} ${_sp_out}
      DEPENDS trani ${_sp_src}
      VERBATIM)
    list(APPEND SP_ANI_ITEMS ${_sp_out})
  endforeach()
endforeach()
# An item of another type beside them: folder loads must skip it.
set(_sp_other ${SP_ANI_TREE}/GAME/ANIS/README.TXT)
add_custom_command(OUTPUT ${_sp_other}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SP_ANI_TREE}/GAME/ANIS
  COMMAND ${CMAKE_COMMAND} -E echo_append "not an animation" > ${_sp_other}
  VERBATIM)
add_custom_command(OUTPUT ${SP_ANI_ARCHIVE}
  COMMAND rezpack ${SP_ANI_TREE} ${SP_ANI_ARCHIVE}
  DEPENDS rezpack ${SP_ANI_ITEMS} ${_sp_other}
  COMMENT "Packing the ANI fixture archive"
  VERBATIM)
add_custom_target(soundparts_ani_fixtures DEPENDS ${SP_ANI_ARCHIVE})

# The maker itself, run as the build runs it.
tr_add_test(trani_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/tools/makers/animaker/trani_test.cpp
  LIBS)
add_dependencies(trani_test trani)
target_compile_definitions(trani_test PRIVATE TRANI_EXE="$<TARGET_FILE:trani>")

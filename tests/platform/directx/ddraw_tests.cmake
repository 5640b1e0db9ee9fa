# DirectDraw stand-in: surfaces, blits, colour keys, flips, lost surfaces and the shown image.
tr_add_test(ddraw_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_surface_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_present_test.cpp
  LIBS platform)
if(NOT TARGET PkgConfig::SDL2)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
target_link_libraries(ddraw_test PRIVATE PkgConfig::SDL2)

# DirectDraw stand-in: surfaces, blits, colour keys, flips, lost surfaces and the shown image.
tr_add_test(ddraw_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_surface_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_present_test.cpp
  LIBS platform)

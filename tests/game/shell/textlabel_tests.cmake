# Text labels, on the game library.
tr_add_test(textstyle_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextStyle_test.cpp
  LIBS tinselrail_game qor platform)
target_include_directories(textstyle_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/qor32/text)

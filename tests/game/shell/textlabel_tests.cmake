# Text labels. TextStyle.cpp is compiled in, so the test links only the engine under it.
if(NOT TARGET textstyle_test)
  tr_add_test(textstyle_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextStyle_test.cpp ${CMAKE_SOURCE_DIR}/game/shell/TextStyle.cpp
    LIBS qor platform)
  target_include_directories(textstyle_test PRIVATE ${CMAKE_SOURCE_DIR}/game ${CMAKE_SOURCE_DIR}/tests/qor32/text)
endif()

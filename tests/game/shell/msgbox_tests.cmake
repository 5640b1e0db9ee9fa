# Message boxes and the dialog base, over the real start-up.
tr_add_test(msgbox_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageBox_test.cpp
  LIBS tinselrail_game tinselrail_res qor platform)

# The log's tests; included from this folder's CMakeLists.txt.
tr_add_test(LogFile_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogFile_test.cpp LIBS qor platform)

# The log's tests; included from this folder's CMakeLists.txt (or, while that file does not
# exist yet, from the class library's tests).
get_target_property(_tr_qor_sources qor SOURCES)
list(FILTER _tr_qor_sources INCLUDE REGEX "LogFile\\.cpp$")
if(_tr_qor_sources)
  tr_add_test(LogFile_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogFile_test.cpp LIBS qor platform)
else()
  # The engine library does not carry the log yet: build it into the test.
  tr_add_test(LogFile_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogFile_test.cpp ${CMAKE_SOURCE_DIR}/qor32/app/LogFile.cpp
    LIBS platform)
  target_include_directories(LogFile_test PRIVATE ${CMAKE_SOURCE_DIR}/qor32)
endif()
unset(_tr_qor_sources)

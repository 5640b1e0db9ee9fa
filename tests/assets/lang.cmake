# The three language text files: the same [string] and [text] ids, the same placeholders per id,
# valid UTF-8, message texts within their buffers, and every text id the image scripts draw.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME lang_files
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/makers/check_langs.py ${CMAKE_SOURCE_DIR}/assets)

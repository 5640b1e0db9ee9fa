# The log joins the engine library; included from this folder's CMakeLists.txt.
target_sources(qor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LogFile.cpp)

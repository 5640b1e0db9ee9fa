target_sources(qor PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/ListOps.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/RandomBag.cpp)

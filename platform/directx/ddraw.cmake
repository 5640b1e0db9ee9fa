# DirectDraw stand-in: memory surfaces presented through SDL2.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/ddraw_blit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/ddraw_device.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/ddraw_ext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/ddraw_present.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/ddraw_surface.cpp)
target_link_libraries(platform PRIVATE PkgConfig::SDL2)

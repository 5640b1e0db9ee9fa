# DirectSound stand-in: a mixer on SDL2 audio.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/dsound_device.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/dsound_backend.cpp)
target_link_libraries(platform PRIVATE PkgConfig::SDL2)

# DirectSound stand-in: a mixer on SDL2 audio.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/dsound_device.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/internal/dsound_backend.cpp)
target_link_libraries(platform PRIVATE PkgConfig::SDL2)

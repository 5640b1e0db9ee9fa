# Image-set loading and scene drawing (included from this folder's CMakeLists.txt).
#   bench_image_loaders: a folder of 100 PNG frames from an archive into display-format surfaces,
#                        against libpng's own decode of the same files.
#   bench_scene_draw:    200 sprites on 8 layers drawn into the back buffer, per frame.
add_executable(png_frames_tree ${CMAKE_CURRENT_SOURCE_DIR}/png_frames_tree.cpp)
tr_setup_target(png_frames_tree)
target_link_libraries(png_frames_tree PRIVATE platform)
set(_bench_frames_tree ${CMAKE_CURRENT_BINARY_DIR}/png_frames)
set(_bench_frames_rez ${CMAKE_CURRENT_BINARY_DIR}/png_frames.rez)
add_custom_command(OUTPUT ${_bench_frames_rez}
  COMMAND png_frames_tree ${_bench_frames_tree}
  COMMAND rezpack ${_bench_frames_tree} ${_bench_frames_rez}
  DEPENDS png_frames_tree rezpack
  COMMENT "Packing the benchmark's PNG frames"
  VERBATIM)
add_custom_target(bench_png_frames DEPENDS ${_bench_frames_rez})

pkg_check_modules(BENCH_SCENE_DEPS REQUIRED IMPORTED_TARGET libpng)
add_executable(bench_image_loaders ${CMAKE_CURRENT_SOURCE_DIR}/bench_image_loaders.cpp)
tr_setup_target(bench_image_loaders)
target_link_libraries(bench_image_loaders PRIVATE qor platform PkgConfig::BENCH_SCENE_DEPS benchmark::benchmark)
target_compile_definitions(bench_image_loaders PRIVATE BENCH_FRAMES_ARCHIVE="${_bench_frames_rez}")
add_dependencies(bench_image_loaders bench_png_frames)

add_executable(bench_scene_draw ${CMAKE_CURRENT_SOURCE_DIR}/bench_scene_draw.cpp)
tr_setup_target(bench_scene_draw)
target_link_libraries(bench_scene_draw PRIVATE qor platform benchmark::benchmark)

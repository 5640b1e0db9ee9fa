# The GUI container and controls run on a started headless engine.
tr_add_test(qor32_gui_controls_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/KesGuiContainer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KesGuiControl_test.cpp
  LIBS image_test_support qor platform)

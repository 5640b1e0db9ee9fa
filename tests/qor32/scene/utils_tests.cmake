# The random bag and the intrusive list operations.
tr_add_test(qor32_scene_utils_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ListOps_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandomBag_test.cpp
  LIBS qor platform)

# The timed sprite list draws into the display of a started engine.
tr_add_test(qor32_timedsprite_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimedSpriteList_test.cpp
  LIBS image_test_support qor platform)

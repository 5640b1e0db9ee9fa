# Object save and load. (The animation player, AniPlayer.cpp, is listed by this folder's
# CMakeLists.txt; the animation map and the ANI items are in app/AniMap.cpp.)
target_sources(qor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ObjectSave.cpp)

target_sources(qor PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/KesGuiContainer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/KesGuiControl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/KesGuiSpriteControl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/KesGuiClickSoundPlayer.cpp)

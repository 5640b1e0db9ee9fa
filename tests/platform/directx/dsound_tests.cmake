# DirectSound stand-in: buffer semantics and the mixer on manual mixing, and one run through a
# real SDL device (the disk driver) in a program of its own, since it picks SDL's driver.
tr_add_test(dsound_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dsound_buffer_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/dsound_mixer_test.cpp
  LIBS platform)
tr_add_test(dsound_disk_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dsound_disk_test.cpp
  LIBS platform)

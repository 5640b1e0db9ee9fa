# The click and a music track of the embedded archive through a real SDL device (the disk
# driver), in a program of its own since it picks SDL's driver.
tr_add_test(DSndMgr_disk_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveDisk_test.cpp
  LIBS tinselrail_res qor platform)

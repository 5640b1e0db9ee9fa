# Walks the screens with the driver and checks what it saved:
#   cmake -DDRIVE=... -DSCRIPT=... -DDIR=... -P CheckWalk.cmake
# Frames land in DIR (loading, logo, transition half-way, title, options, title again, quit box).
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${DRIVE} --frames 700 --script ${SCRIPT} --log --dir ${DIR}/run
                        --loading-screen ${DIR}/loading.png --transition-screen ${DIR}/transition.png
                        --screen 100:${DIR}/logo.png --screen 510:${DIR}/title.png
                        --screen 540:${DIR}/options.png --screen 590:${DIR}/title-again.png
                        --screen 620:${DIR}/quit.png
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
message(STATUS "driver output:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}")
endif()
set(expected
  "drive: loading \\([0-9]+%\\): saved the screen"
  "drive: transition half-way: saved the screen"
  "drive: frame 540: saved the screen"
  "drive: closed by the game after frame 640\n"
  "drive: quit: clean"
  "Setting starting state \\(1\\)")
foreach(line IN LISTS expected)
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "missing from the driver's report: ${line}")
  endif()
endforeach()
if(out MATCHES "No screen for state")
  message(FATAL_ERROR "the walk reached a screen that is not there")
endif()
file(READ ${DIR}/run/Tinselrail.ini ini)
if(NOT ini MATCHES "DisableWorldRecords=1")
  message(FATAL_ERROR "the option changed in the dialog was not kept:\n${ini}")
endif()

# Full screen on a bare X server (Xvfb, no window manager): the window keeps the size it had, and
# what it shows, read back from the X server, must be the screen fitted into that real size.
#   cmake -DDRIVE=... -DXVFB_RUN=... -DDIR=... -P CheckWindow.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${DRIVE} --frames 40 --dir ${DIR}
                        --window 30:${DIR}/window30.png
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 240)
message(STATUS "driver output:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}")
endif()
foreach(line "drive: window [0-9]+x[0-9]+, picture" "drive: the window shows the screen, letterboxed"
             "drive: frame 30: saved the window as" "drive: exit status 0")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "missing from the driver's report: ${line}")
  endif()
endforeach()

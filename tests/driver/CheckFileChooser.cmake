# The file chooser over the full-screen game on a bare X server: GTK's chooser really opens (the
# helper sees its window and closes it), and the window shows the same picture after it as before.
#   cmake -DDRIVE=... -DXVFB_RUN=... -DPYTHON=... -DHELPER=... -DSCRIPT=... -DDIR=... -P CheckFileChooser.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
# One X server for both: the helper in the background, the driver in front.
file(WRITE ${DIR}/run.sh "\"${PYTHON}\" \"${HELPER}\" 200 'Select a Picture' > \"${DIR}/closer.log\" 2>&1 &\n"
                         "\"${DRIVE}\" --frames 600 --dir \"${DIR}/run\" --script \"${SCRIPT}\" "
                         "--window 539:\"${DIR}/before.png\" --window 560:\"${DIR}/after.png\"\n"
                         "status=$?\nwait\nexit $status\n")
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" sh ${DIR}/run.sh
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
file(READ ${DIR}/closer.log closer)
message(STATUS "driver output:\n${out}\nhelper:\n${closer}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}")
endif()
if(NOT closer MATCHES "closer: asked it to close")
  message(FATAL_ERROR "the file chooser never showed")
endif()
foreach(line "frame 539: saved the window as" "frame 560: saved the window as" "drive: exit status 0")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "missing from the driver's report: ${line}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/before.png ${DIR}/after.png RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the window shows another picture after the file chooser closed")
endif()

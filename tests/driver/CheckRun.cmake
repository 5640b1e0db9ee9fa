# Runs the driver and checks its report: cmake -DDRIVE=... -DSCRIPT=... -DDIR=... -P CheckRun.cmake
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${DRIVE} --frames 400 --script ${SCRIPT} --log --dir ${DIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message(STATUS "driver output:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}")
endif()
set(expected
  "drive: window created: \"Tinselrail\", client [0-9]+x[0-9]+"
  "drive: frames ticked: 120\n"
  "drive: fps latched: 5[0-9] \\(cap 60\\) on the fake clock"
  "drive: closed by script after frame 120\n"
  "drive: quit: clean"
  "drive: exit status 0\n"
  "\\* \\* \\* \\* \\* \\* \\* \\* \\* \\*\nApplication [^\n]*/tinselrail started\\.\nCGameMgr::Init\\(\\) - Enter\n"
  "CGameMgr::Init\\(\\) - Exit\n"
  "CGameMgr::Term\\(\\) - Enter\n"
  "Terminating the log system - END\n")
foreach(line IN LISTS expected)
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "missing from the driver's report: ${line}")
  endif()
endforeach()

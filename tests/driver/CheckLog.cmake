# Runs the driver and compares its log with a golden list of lines, in order:
#   cmake -DDRIVE=... -DSCRIPT=... -DGOLDEN=... -DDIR=... -P CheckLog.cmake
# Every golden line must appear as a whole line of the log, after the one before it; lines of other
# subsystems may come between them. "@EXE@" stands for the executable's path. The log must end
# with the golden list's last line. A screen shot of frame 30 must be saved.
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${DRIVE} --frames 400 --script ${SCRIPT} --log --dir ${DIR}
                        --screen 30:${DIR}/screen30.png
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message(STATUS "driver output:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}")
endif()
if(NOT EXISTS ${DIR}/screen30.png)
  message(FATAL_ERROR "the driver saved no screen of frame 30")
endif()

file(READ ${DIR}/tinselrail.log log)
file(STRINGS ${GOLDEN} golden)
string(REPLACE "\n" ";" lines "${log}")
list(LENGTH lines nLines)
set(pos 0)
foreach(want IN LISTS golden)
  string(REPLACE "@EXE@" "${DIR}/tinselrail" want "${want}")
  set(found -1)
  while(pos LESS nLines)
    list(GET lines ${pos} have)
    math(EXPR pos "${pos} + 1")
    if(have STREQUAL want)
      set(found ${pos})
      break()
    endif()
  endwhile()
  if(found EQUAL -1)
    message(FATAL_ERROR "golden line missing or out of order: \"${want}\"")
  endif()
endforeach()
string(STRIP "${log}" stripped)
string(REGEX MATCH "[^\n]*$" last "${stripped}")
list(GET golden -1 wantLast)
if(NOT last STREQUAL wantLast)
  message(FATAL_ERROR "the log ends with \"${last}\", not \"${wantLast}\"")
endif()

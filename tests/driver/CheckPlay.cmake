# Runs a scripted game and looks for the scripted player's report lines:
# cmake -DDRIVE=... -DSCRIPT=... -DDIR=... -DFRAMES=... -DEXPECT="regex;regex" -DSCREEN=... [-DSEED=N] -P CheckPlay.cmake
# SEED restarts the game's random numbers on the first frame, so the run deals the same pieces.
set(seed_args "")
if(DEFINED SEED)
  set(seed_args --seed ${SEED})
endif()
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${DRIVE} --frames ${FRAMES} --script ${SCRIPT} --dir ${DIR} --screen ${FRAMES}:${SCREEN} ${seed_args}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REGEX MATCHALL "drive: [^\n]*" lines "${out}")
string(REPLACE ";" "\n" report "${lines}")
message(STATUS "driver report:\n${report}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}")
endif()
foreach(line IN LISTS EXPECT)
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "missing from the driver's report: ${line}")
  endif()
endforeach()

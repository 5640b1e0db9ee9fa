# A game played by the scripted player through LEVELS levels, with the log and a screen a second
# into every phase kept in DIR/screens as evidence:
# cmake -DDRIVE=... -DSCRIPT=... -DDIR=... -DFRAMES=... -DLEVELS=N -P CheckLevels.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/screens)
execute_process(COMMAND ${DRIVE} --frames ${FRAMES} --script ${SCRIPT} --dir ${DIR}/run --log
                        --end-after-level ${LEVELS} --phase-screens ${DIR}/screens
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(WRITE ${DIR}/driver.txt "${out}")
string(REGEX MATCHALL "drive: [^\n]*" lines "${out}")
list(FILTER lines EXCLUDE REGEX "frame [0-9]+000: level")
string(REPLACE ";" "\n" report "${lines}")
message(STATUS "driver report (all of it in ${DIR}/driver.txt):\n${report}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}")
endif()
foreach(level RANGE 1 ${LEVELS})
  if(NOT out MATCHES "drive: autoplay level ${level} played: [0-9]+ frames in [0-9]+ ms [^\n]*, passed")
    message(FATAL_ERROR "level ${level} was not played through")
  endif()
  if(NOT EXISTS ${DIR}/screens/level0${level}-phase04.png)
    message(FATAL_ERROR "no screen of level ${level} in play")
  endif()
endforeach()
# The game's own log shows the play screen at work.
if(NOT out MATCHES "CPlayState::Init\\(\\) - Enter")
  message(FATAL_ERROR "the log does not show the play screen")
endif()

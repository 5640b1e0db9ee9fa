# Saves a game from the pause menu, quits, starts again in the same folder and resumes it from the
# title; the screens before and after must show the same game:
#   cmake -DDRIVE=... -DFIRST=... -DSECOND=... -DDIR=... -DSAVE=Tinselrail.svs -DBEFORE=1500
#         -DFRAMES=1700 -P CheckSaveResume.cmake
# BEFORE is the frame of the play screen just before the menu opens; the first run ends after FRAMES.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
math(EXPR menu "${BEFORE} + 60")
math(EXPR box "${BEFORE} + 100")
math(EXPR title "${BEFORE} + 160")
execute_process(COMMAND ${DRIVE} --frames ${FRAMES} --script ${FIRST} --dir ${DIR}/run
                        --screen ${BEFORE}:${DIR}/before.png --screen ${menu}:${DIR}/menu.png
                        --screen ${box}:${DIR}/save-box.png --screen ${title}:${DIR}/title.png
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
string(REGEX MATCHALL "drive: [^\n]*" lines "${out}")
string(REPLACE ";" "\n" report "${lines}")
message(STATUS "first run:\n${report}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the first run exited with ${rc}")
endif()
if(NOT out MATCHES "drive: autoplay off at frame")
  message(FATAL_ERROR "the scripted player did not stop before the save")
endif()
if(NOT EXISTS ${DIR}/run/${SAVE})
  message(FATAL_ERROR "no ${SAVE} was saved")
endif()
file(SIZE ${DIR}/run/${SAVE} size)
if(NOT size EQUAL 1900000)
  message(FATAL_ERROR "the saved game is ${size} bytes, not 1,900,000")
endif()

execute_process(COMMAND ${DRIVE} --frames 600 --script ${SECOND} --dir ${DIR}/run --log
                        --screen 510:${DIR}/title-resume.png --screen 524:${DIR}/after.png
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second run exited with ${rc}:\n${out}${err}")
endif()
if(out MATCHES "Load game data failure")
  message(FATAL_ERROR "the saved game did not restore")
endif()
if(NOT out MATCHES "CPlayState::Init\\(\\) - Exit")
  message(FATAL_ERROR "the title did not resume the game")
endif()

# Snowflakes, the lights and the riding pieces move on their own; the yard above the belts (the
# cars, their pieces, the timers) must look as it did, and the whole screen nearly so.
foreach(area "0 0 800 455:25" "0 0 0 0:16")
  string(REPLACE ":" ";" parts "${area}")
  list(GET parts 0 rect)
  list(GET parts 1 share)
  separate_arguments(rect)
  execute_process(COMMAND ${DRIVE} --compare ${DIR}/before.png ${DIR}/after.png ${rect}
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  message(STATUS "${out}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "drive: compare: ([0-9]+) of ([0-9]+) pixels differ")
    message(FATAL_ERROR "the two screens could not be compared")
  endif()
  math(EXPR limit "${CMAKE_MATCH_2} / ${share}")
  if(CMAKE_MATCH_1 GREATER limit)
    message(FATAL_ERROR "the resumed screen differs from the saved one in ${CMAKE_MATCH_1} pixels (at most ${limit})")
  endif()
endforeach()

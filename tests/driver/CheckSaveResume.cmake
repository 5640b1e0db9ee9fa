# Saves a game from the pause menu, quits, starts again in the same folder and resumes it from the
# title; the screens before and after must show the same game:
#   cmake -DDRIVE=... -DFIRST=... -DSECOND=... -DDIR=... -P CheckSaveResume.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
set(save ${DIR}/run/Tinselrail.svs)
execute_process(COMMAND ${DRIVE} --frames 1700 --script ${FIRST} --dir ${DIR}/run
                        --screen 1500:${DIR}/before.png --screen 1560:${DIR}/menu.png
                        --screen 1600:${DIR}/save-box.png --screen 1660:${DIR}/title.png
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
message(STATUS "first run:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the first run exited with ${rc}")
endif()
if(NOT out MATCHES "drive: autoplay off at frame")
  message(FATAL_ERROR "the scripted player did not stop before the save")
endif()
file(SIZE ${save} size)
if(NOT size EQUAL 1900000)
  message(FATAL_ERROR "the saved game is ${size} bytes, not 1,900,000")
endif()

execute_process(COMMAND ${DRIVE} --frames 600 --script ${SECOND} --dir ${DIR}/run --log
                        --screen 510:${DIR}/title-resume.png --screen 524:${DIR}/after.png
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
message(STATUS "second run:\n${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second run exited with ${rc}")
endif()
if(out MATCHES "Load game data failure")
  message(FATAL_ERROR "the saved game did not restore")
endif()
if(NOT out MATCHES "CPlayState::Init\\(\\) - Exit")
  message(FATAL_ERROR "the title did not resume the game")
endif()

execute_process(COMMAND ${DRIVE} --compare ${DIR}/before.png ${DIR}/after.png
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
message(STATUS "${out}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "drive: compare: ([0-9]+) of ([0-9]+) pixels differ")
  message(FATAL_ERROR "the two screens could not be compared")
endif()
# Snowflakes, the lights and the riding pieces move on their own; the yard, the cars, the score,
# the level and the belts' contents must be where they were.
math(EXPR limit "${CMAKE_MATCH_2} / 50")
if(CMAKE_MATCH_1 GREATER limit)
  message(FATAL_ERROR "the resumed screen differs from the saved one in ${CMAKE_MATCH_1} pixels (at most ${limit})")
endif()

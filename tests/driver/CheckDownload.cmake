# The daily picture download against a local image service (picture_service.py, 127.0.0.1 at a
# free port it picks; the driver reaches it through the loopback redirect): three pictures are
# fetched and stored, and the frames of the question, the working panel and the end are saved.
#   cmake -DDRIVE=... -DPYTHON=... -DSERVICE=... -DPICTURES=... -DSCRIPT=... -DDIR=... -P CheckDownload.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/pictures)
# Three built-in car pictures stand for the day's pictures, named for a city and a terrain.
file(COPY_FILE ${PICTURES}/2001.png ${DIR}/pictures/pic_3001_seattle.png)
file(COPY_FILE ${PICTURES}/2040.png ${DIR}/pictures/pic_3002_snow.png)
file(COPY_FILE ${PICTURES}/2012.png ${DIR}/pictures/pic_3003.png)
file(WRITE ${DIR}/run.sh
     "\"${PYTHON}\" \"${SERVICE}\" \"${DIR}/pictures\" \"${DIR}/port\" 120 > \"${DIR}/service.log\" 2>&1 &\n"
     "service=$!\n"
     "n=0; while [ ! -f \"${DIR}/port\" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n+1)); done\n"
     "TR_INTERNET_LOOPBACK_PORT=$(cat \"${DIR}/port\") \"${DRIVE}\" --real-clock --frames 1050 --log --dir \"${DIR}/run\" "
     "--script \"${SCRIPT}\" --screen 845:\"${DIR}/ask.png\" --screen 856:\"${DIR}/working.png\" "
     "--screen 1049:\"${DIR}/end.png\"\n"
     "status=$?\nkill $service\nwait\nexit $status\n")
execute_process(COMMAND sh ${DIR}/run.sh OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
file(READ ${DIR}/service.log service)
message(STATUS "service:\n${service}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${rc}\n${out}")
endif()
foreach(line "service: list of 3 pictures" "service: sent pic_3003.png")
  if(NOT service MATCHES "${line}")
    message(FATAL_ERROR "missing from the service's report: ${line}")
  endif()
endforeach()
foreach(line "The daily picture list names 3 pictures" "Daily pictures: 3 of 3 dealt with"
             "frame 1049: saved the screen as" "drive: exit status 0")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "missing from the driver's report: ${line}\n${out}")
  endif()
endforeach()
if(out MATCHES "A downloaded picture was refused|ERROR - The picture database could not be saved")
  message(FATAL_ERROR "a picture was refused or the database not saved\n${out}")
endif()

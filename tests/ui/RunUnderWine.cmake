# Runs one window suite under Wine and prints its log, failing as it fails.
#   cmake -DEMULATOR=wine -DSUITE=tst_x.exe -DLOG=/path/tst_x.log -P RunUnderWine.cmake
file(REMOVE ${LOG})
execute_process(COMMAND ${EMULATOR} ${SUITE} -o Z:${LOG},txt RESULT_VARIABLE status)
if(EXISTS ${LOG})
  file(READ ${LOG} text)
  message("${text}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SUITE} ended with ${status}")
endif()

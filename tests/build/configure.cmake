# Configures the project in SRC into BIN with CYCLE set, and checks the result:
# with WANT empty configure must succeed; otherwise it must fail with an error
# that matches WANT.
file(REMOVE_RECURSE ${BIN})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${BIN} -DRODAZIR_ROOT=${ROOT} -DCYCLE=${CYCLE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
if(WANT STREQUAL "")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configure failed (${rc}):\n${err}")
  endif()
elseif(rc EQUAL 0)
  message(FATAL_ERROR "configure succeeded; expected an error matching: ${WANT}")
elseif(NOT said MATCHES "${WANT}")
  message(FATAL_ERROR "configure failed, but not with \"${WANT}\":\n${err}")
endif()

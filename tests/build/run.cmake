# Configures the small project in SRC into BIN with CASE planted, then (with
# STAGE build) builds it, and checks the result: with WANT empty every step
# must succeed; otherwise the step STAGE names must fail with an error that
# matches WANT (white space taken as one blank), and the steps before it
# succeed.
file(REMOVE_RECURSE ${BIN})
# With FIRST, the same folder is first configured and built with that case,
# which must go through: a check that passed once must still see a fault
# planted after it.
if(FIRST)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${BIN} -DRODAZIR_ROOT=${ROOT} -DCASE=${FIRST}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the first build, with case ${FIRST}, failed (${rc}):\n${out}${err}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${BIN} -DRODAZIR_ROOT=${ROOT} -DCASE=${CASE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(step configure)
if(rc EQUAL 0 AND STAGE STREQUAL "build")
  set(step build)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(APPEND err "${out}")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
if(WANT STREQUAL "")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} failed (${rc}):\n${err}")
  endif()
elseif(NOT step STREQUAL STAGE)
  message(FATAL_ERROR "${step} failed before ${STAGE}, which should have refused \"${WANT}\":\n${err}")
elseif(rc EQUAL 0)
  message(FATAL_ERROR "${step} succeeded; expected an error matching: ${WANT}")
elseif(NOT said MATCHES "${WANT}")
  message(FATAL_ERROR "${step} failed, but not with \"${WANT}\":\n${err}")
endif()

# Runs PROGRAM --help and PROGRAM -h: each must exit 0, print nothing to standard error, and
# print the usage, beginning with EXPECTED, to standard output.
foreach(option --help -h)
  execute_process(COMMAND ${PROGRAM} ${option}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}" "${EXPECTED}" at)
  if(NOT status STREQUAL "0" OR NOT at EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${option} gave exit status ${status}\n"
      "standard output: [${out}]\nstandard error: [${err}]\nexpected it to begin: [${EXPECTED}]")
  endif()
endforeach()

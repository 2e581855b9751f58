# Runs PROGRAM --version: it must exit 0 and print EXPECTED and a line end, nothing more.
execute_process(COMMAND ${PROGRAM} --version
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT out STREQUAL "${EXPECTED}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --version gave exit status ${status}\n"
    "standard output: [${out}]\nstandard error: [${err}]\nexpected: [${EXPECTED}\\n]")
endif()

# Only the Jet reader may link libmdb: a file libmdb cannot cope with must never take down a
# program with windows or a database open. Reads each program's needed libraries with readelf.
#   -DREADER=path  the reader, which must link it
#   -DOTHERS=a;b   every other program, which must not
function(links_libmdb program result)
  execute_process(COMMAND readelf --dynamic ${program}
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${program}")
  endif()
  if(dynamic MATCHES "NEEDED[^\n]*\\[libmdb\\.so")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

links_libmdb(${READER} reader_links)
if(NOT reader_links)
  message(FATAL_ERROR "${READER} does not link libmdb")
endif()
foreach(program IN LISTS OTHERS)
  links_libmdb(${program} other_links)
  if(other_links)
    message(FATAL_ERROR "${program} links libmdb; only the Jet reader may")
  endif()
endforeach()

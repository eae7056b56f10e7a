# Fails when a built program or test program carries what it must not: a shared library
# that ldd lists for it, or a symbol that nm -C finds in it (the classes of a module
# linked in statically).
#   cmake -DBINARY=<file> [-DNO_LIBRARIES=<regex>] [-DNO_SYMBOLS=<regex>] -P CheckLinks.cmake
if(NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "${BINARY}: no such file")
endif()

set(_problems)
if(NO_LIBRARIES)
  execute_process(COMMAND ldd "${BINARY}" OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "ldd ${BINARY} failed: ${_rc}")
  endif()
  string(REGEX MATCHALL "[^\n]*(${NO_LIBRARIES})[^\n]*" _hits "${_out}")
  foreach(_hit ${_hits})
    string(STRIP "${_hit}" _hit)
    list(APPEND _problems "links ${_hit}")
  endforeach()
endif()
if(NO_SYMBOLS)
  execute_process(COMMAND nm -C --defined-only "${BINARY}" OUTPUT_VARIABLE _out RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "nm ${BINARY} failed: ${_rc}")
  endif()
  # The first symbol of each forbidden name is enough to say what came in.
  string(REPLACE "|" ";" _names "${NO_SYMBOLS}")
  foreach(_name ${_names})
    string(REGEX MATCH "[^\n]*${_name}[^\n]*" _hit "${_out}")
    if(_hit)
      list(APPEND _problems "holds ${_hit}")
    endif()
  endforeach()
endif()

if(_problems)
  list(JOIN _problems "\n  " _text)
  message(FATAL_ERROR "${BINARY}:\n  ${_text}")
endif()

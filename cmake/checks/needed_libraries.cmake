# cmake -DREADELF=... -DBINARIES=a;b -DFORBIDDEN=libcurl;... -P needed_libraries.cmake
#
# Fails when a binary names one of the FORBIDDEN libraries (soname prefixes) in its dynamic
# section. Those are loaded on first use; linked again, they would be mapped and relocated at
# every start of the binary, and everything below them with them.
set(failures "")
foreach(binary ${BINARIES})
  execute_process(COMMAND ${READELF} -d ${binary} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${binary}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
  foreach(entry ${entries})
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" soname "${entry}")
    foreach(prefix ${FORBIDDEN})
      if(soname MATCHES "^${prefix}[.-]")
        string(APPEND failures "\n  ${binary} needs ${soname}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "libraries meant to load on first use are linked:${failures}")
endif()

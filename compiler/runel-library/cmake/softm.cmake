# The calculation functions' own libm.
#
# Results of exp, sin, pow and friends must not change with the host's C library, so they come from
# musl's portable routines: the objects below are taken out of musl-dev's static libc.a, every
# symbol gets the prefix rm_ (so nothing clashes with glibc's libm), and the result is archived as
# libsoftm.a. src/foundations/softm.h declares what the library calls.
#
# The list is the closure of the 21 routines the library needs: their kernels (__sin, __rem_pio2,
# ...), error helpers (__math_oflow, ...), tables (exp_data, ...) and the few plain functions they
# call (floor, scalbn, expm1, log1p, sqrt, fabs, modf). Internal references are prefixed alike and so
# stay within the archive; only __stack_chk_fail is left to the host, which has the same contract.
#
# Run with `cmake -P` this file does the extraction itself; included, it adds the build step.

set(softm_objects
  acos acosh asin asinh atan atan2 atanh cos cosh erf exp exp10 exp2 log log10 log2 pow sin sinh tan
  tanh
  __cos __expo2 __math_divzero __math_invalid __math_oflow __math_uflow __math_xflow __rem_pio2
  __rem_pio2_large __sin __tan exp_data log2_data log_data pow_data
  expm1 fabs floor log1p modf scalbn sqrt)

if(CMAKE_SCRIPT_MODE_FILE)
  # Arguments: -DLIBC=... -DOUT=... -DWORK=... -DAR=... -DOBJCOPY=...
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  set(members)
  foreach(obj ${softm_objects})
    list(APPEND members ${obj}.lo)
  endforeach()
  execute_process(COMMAND ${AR} x ${LIBC} ${members} WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
  set(prefixed)
  foreach(member ${members})
    # Two passes: objcopy applies --redefine-sym before --prefix-symbols.
    execute_process(COMMAND ${OBJCOPY} --prefix-symbols=rm_ ${member} rm_${member}
      WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${OBJCOPY} --redefine-sym rm___stack_chk_fail=__stack_chk_fail rm_${member}
      WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND prefixed rm_${member})
  endforeach()
  file(REMOVE ${OUT})
  execute_process(COMMAND ${AR} rcs ${OUT} ${prefixed} WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

find_file(MUSL_LIBC libc.a
  PATHS /usr/lib/musl/lib /usr/lib/x86_64-linux-musl /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}-musl
        /usr/local/musl/lib
  NO_DEFAULT_PATH
  DOC "musl's static C library, the source of the calculation functions' libm")
if(NOT MUSL_LIBC)
  message(FATAL_ERROR "musl's static libc.a was not found (install musl-dev)")
endif()
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "objcopy is needed to build the software libm")
endif()

set(softm_archive ${CMAKE_CURRENT_BINARY_DIR}/softm/libsoftm.a)
add_custom_command(
  OUTPUT ${softm_archive}
  COMMAND ${CMAKE_COMMAND} -DLIBC=${MUSL_LIBC} -DOUT=${softm_archive}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/softm/objects -DAR=${CMAKE_AR} -DOBJCOPY=${CMAKE_OBJCOPY}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${MUSL_LIBC} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Building the software libm from musl's objects")
add_custom_target(runel-softm-archive DEPENDS ${softm_archive})

# Global, since the private link edge reaches every program that links the library.
add_library(runel-softm STATIC IMPORTED GLOBAL)
set_target_properties(runel-softm PROPERTIES IMPORTED_LOCATION ${softm_archive})
add_dependencies(runel-softm runel-softm-archive)
target_link_libraries(runel-library PRIVATE runel-softm)

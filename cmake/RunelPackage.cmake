# runel_package(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
#
# One static library per compiler package: sources from src/, public headers from include/,
# GoogleTest sources from tests/ built into one test binary per package. Sources are globbed so
# that adding a file needs no edit here; CONFIGURE_DEPENDS re-globs on every build.
function(runel_package name)
  cmake_parse_arguments(PKG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT srcs)
    # A package whose sources are still to come: an empty unit keeps the target valid.
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}-empty.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${PKG_DEPS} PRIVATE ${PKG_PRIVATE_DEPS})

  if(RUNEL_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(${name}-tests ${tests})
      target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_link_libraries(${name}-tests PRIVATE ${name} ${PKG_TEST_DEPS} GTest::gtest_main GTest::gmock)
      gtest_discover_tests(${name}-tests
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# runel_package(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [PCH <headers>...])
#
# One static library per compiler package: sources from src/, public headers from include/,
# GoogleTest sources from tests/ built into one test binary per package. Sources are globbed so
# that adding a file needs no edit here; CONFIGURE_DEPENDS re-globs on every build. PCH names the
# headers that nearly every source of the package includes: they are parsed once into a
# precompiled header for the library and once more, with GoogleTest, for its tests (packages that
# name the same list share these; see runel_precompile).
function(runel_package name)
  cmake_parse_arguments(PKG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  get_property(claimed DIRECTORY PROPERTY RUNEL_PART_SOURCES)
  if(claimed)
    list(REMOVE_ITEM srcs ${claimed})
  endif()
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
  runel_compiler_target(${name})
  runel_precompile(${name} ${PKG_PCH})

  if(RUNEL_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    get_property(claimed DIRECTORY PROPERTY RUNEL_PART_TESTS)
    if(claimed)
      list(REMOVE_ITEM tests ${claimed})
    endif()
    runel_package_tests(${name} "${tests}" "${PKG_TEST_DEPS}" "${PKG_PCH}")
  endif()
endfunction()

# runel_package_part(<name> SOURCES <paths>... [TESTS <paths>...] [DEPS ...] [PRIVATE_DEPS ...]
#                    [TEST_DEPS ...] [PCH ...])
#
# A target cut out of the package of the current folder, so that its link edges say which outside
# library that part needs: SOURCES are files or folders below src/, TESTS files or folders below
# tests/ (built into <name>-tests). Parts are declared before runel_package, which leaves their
# files out of the package's own target; the headers stay in the package's include/.
function(runel_package_part name)
  cmake_parse_arguments(PART "" "" "SOURCES;TESTS;DEPS;PRIVATE_DEPS;TEST_DEPS;PCH" ${ARGN})
  runel_expand_paths(srcs ${CMAKE_CURRENT_SOURCE_DIR}/src ${PART_SOURCES})
  set_property(DIRECTORY APPEND PROPERTY RUNEL_PART_SOURCES ${srcs})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${PART_DEPS} PRIVATE ${PART_PRIVATE_DEPS})
  runel_compiler_target(${name})
  runel_precompile(${name} ${PART_PCH})
  if(PART_TESTS)
    runel_expand_paths(tests ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PART_TESTS})
    set_property(DIRECTORY APPEND PROPERTY RUNEL_PART_TESTS ${tests})
    if(RUNEL_TESTS)
      runel_package_tests(${name} "${tests}" "${PART_TEST_DEPS}" "${PART_PCH}")
    endif()
  endif()
endfunction()

# runel_expand_paths(<out> <base> <paths>...): the .cpp files of the given files and folders.
function(runel_expand_paths out base)
  set(files)
  foreach(path ${ARGN})
    if(IS_DIRECTORY ${base}/${path})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${base}/${path}/*.cpp)
      list(APPEND files ${found})
    elseif(EXISTS ${base}/${path})
      list(APPEND files ${base}/${path})
    else()
      message(FATAL_ERROR "${base}/${path} does not exist")
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# runel_package_tests(<name> <tests> <deps> <pch>): the GoogleTest binary <name>-tests, linked
# with <name> when that is a target (a package's second binary names its libraries in <deps>).
function(runel_package_tests name tests deps pch)
  if(NOT tests)
    return()
  endif()
  add_executable(${name}-tests ${tests})
  target_include_directories(${name}-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(TARGET ${name})
    target_link_libraries(${name}-tests PRIVATE ${name})
  endif()
  target_link_libraries(${name}-tests PRIVATE ${deps} GTest::gtest_main GTest::gmock)
  runel_precompile(${name}-tests <gtest/gtest.h> ${pch})
  runel_test_target(${name}-tests)
  gtest_discover_tests(${name}-tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    DISCOVERY_TIMEOUT 60)
endfunction()

# runel_compiler_target(<target>): the rules of the compiler core's own code. It throws nothing,
# so it is compiled without exceptions: a `throw` or `try` fails to compile; and it is
# position-independent.
function(runel_compiler_target target)
  target_compile_options(${target} PRIVATE -fno-exceptions)
  # The editor's bridge links the packages into one shared library. Nothing interposes our own
  # symbols there, so calls between a package's functions stay direct and inlinable.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()

# runel_test_target(<target>): GCC 12 reports out-of-bounds accesses inside inlined std::string
# code that cannot happen (its known false positives of these three warnings), and the tests, which
# build many strings, meet them once the precompiled header changes what gets inlined. The compiler's
# own targets keep the warnings.
function(runel_test_target target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
  endif()
endfunction()

# runel_throwing_adapter(<target> <sources>...): the few sources of a compiler target that adapt a
# library which throws. They are compiled with exceptions and catch everything at their boundary.
function(runel_throwing_adapter target)
  set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -fexceptions)
endfunction()

# runel_cxx17_sources(<target> <sources>...): sources that include qpdf. qpdf 11.3's JSON.hh does not
# compile as C++20 with clang (it destroys a vector of a still incomplete type, and clang instantiates
# the constexpr destructor at once), so these are compiled as C++17 with either compiler and include
# no C++20 header of ours. They stay out of precompiled headers and batches, which are C++20.
function(runel_cxx17_sources target)
  set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -std=gnu++17)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# runel_precompile(<target> <headers>...): a precompiled header of the given headers, when
# RUNEL_PCH is on. Headers in angle brackets are taken as written, others as project headers.
# Targets that ask for the same list with project headers share one: the first builds it and the
# others reuse it, so the packages above the library parse its headers once (and once more with
# GoogleTest for their tests). GCC refuses a precompiled header built with other macros (with a
# -Winvalid-pch warning), so the sharers must be compiled alike; lists of outside headers only,
# whose packages differ there (FMT_SHARED), are built per target.
# OWN first builds the header for the target alone, for targets whose flags differ from the
# owner's (GCC refuses a header precompiled without -pthread's _REENTRANT in a unit with it).
function(runel_precompile target)
  if(NOT RUNEL_PCH OR NOT ARGN)
    return()
  endif()
  set(shared OFF)
  set(list ${ARGN})
  list(GET list 0 first)
  if(first STREQUAL "OWN")
    list(REMOVE_AT list 0)
  else()
    foreach(header ${ARGN})
      if(NOT header MATCHES "^<")
        set(shared ON)
      endif()
    endforeach()
  endif()
  if(shared)
    string(SHA1 key "${ARGN}")
    get_property(owner GLOBAL PROPERTY RUNEL_PCH_OWNER_${key})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
      return()
    endif()
    set_property(GLOBAL PROPERTY RUNEL_PCH_OWNER_${key} ${target})
  endif()
  set(headers)
  foreach(header ${list})
    if(header MATCHES "^<")
      list(APPEND headers ${header})
    else()
      list(APPEND headers "\"${header}\"")
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# runel_fast_malloc(<target>): an executable that compiles documents allocates from mimalloc, which
# replaces malloc for the whole process (so the bridge's malloc'ed buffers still pair with free).
# glibc's allocator spends about a tenth of a compile in its slow paths and scales poorly over the
# layout pool's threads. Sanitizer, fuzzing and heap-profiling builds keep their own allocator.
function(runel_fast_malloc target)
  if(RUNEL_SANITIZE OR RUNEL_FUZZ OR RUNEL_SYSTEM_MALLOC)
    return()
  endif()
  runel_link_malloc(${target} mimalloc)
endfunction()

# Links the allocator library <name> into <target>: needed although nothing names it, and ahead of
# the C library in the search order, so that its malloc interposes glibc's.
function(runel_link_malloc target name)
  find_library(RUNEL_MALLOC_${name} NAMES ${name} REQUIRED)
  get_filename_component(dir ${RUNEL_MALLOC_${name}} DIRECTORY)
  target_link_options(${target} BEFORE PRIVATE "LINKER:--push-state,--no-as-needed,-L${dir},-l${name},--pop-state")
endfunction()

# runel_one_shot_malloc(<target>): a command that compiles one document and exits allocates from
# jemalloc, set up by tools/runel/malloc_conf.cpp to give freed pages back within milliseconds.
# The layout's records are short- and long-lived side by side, and mimalloc keeps every partly
# used page of each thread: a cold compile peaked 30-38 MB higher on it at 1,000 sections and about
# 20 MB higher at 110, in about the same time. The editor's process keeps mimalloc.
function(runel_one_shot_malloc target)
  if(RUNEL_SANITIZE OR RUNEL_FUZZ OR RUNEL_SYSTEM_MALLOC)
    return()
  endif()
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/runel/malloc_conf.cpp)
  runel_link_malloc(${target} jemalloc)
endfunction()

# runel_headers_only(<target> <imported targets>...): the declarations of libraries that <target>
# loads on first use through SharedLibrary: their include folders, definitions and flags, but no
# link edge, so that a binary linking <target> starts without mapping them.
function(runel_headers_only target)
  foreach(lib ${ARGN})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
endfunction()

# The regular-expression engine (RE2), linked privately to the regex part alone: no public header
# names an RE2 type.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(RE2 QUIET IMPORTED_TARGET re2)
endif()
if(TARGET PkgConfig::RE2)
  # Its -pthread only defines _REENTRANT when compiling, which glibc no longer needs, and would set
  # the part's sources apart from the library's. Linking keeps -pthread.
  get_target_property(re2_options PkgConfig::RE2 INTERFACE_COMPILE_OPTIONS)
  if(re2_options)
    list(REMOVE_ITEM re2_options -pthread)
    set_target_properties(PkgConfig::RE2 PROPERTIES INTERFACE_COMPILE_OPTIONS "${re2_options}")
  endif()
  target_link_libraries(runel-regex PRIVATE PkgConfig::RE2)
else()
  find_path(RE2_INCLUDE_DIR re2/re2.h REQUIRED)
  find_library(RE2_LIBRARY re2 REQUIRED)
  find_package(Threads REQUIRED)
  target_include_directories(runel-regex PRIVATE ${RE2_INCLUDE_DIR})
  target_link_libraries(runel-regex PRIVATE ${RE2_LIBRARY} Threads::Threads)
endif()

# The WebAssembly interpreter of plugins: wabt behind src/foundations/wasm_engine.h, a part of its
# own. wabt's interp-inl.h does not compile as C++20 with GCC 12, so its one source is C++17 and
# sees our code through plain types, like the qpdf adapter. Debian's libwabt.a is not
# position-independent, so the editor's shared bridge cannot hold it: the library reaches the part
# through weak entries, and the programs that run plugins link it whole through runel-plugins (the
# editor exports its entries to the bridge: see app/CMakeLists.txt).
find_package(wabt REQUIRED)
runel_package_part(runel-wasm SOURCES foundations/wasm_engine.cpp PRIVATE_DEPS wabt::wabt)
runel_cxx17_sources(runel-wasm ${CMAKE_CURRENT_SOURCE_DIR}/src/foundations/wasm_engine.cpp)
add_library(runel-plugins INTERFACE)
target_link_libraries(runel-plugins INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,runel-wasm>" wabt::wabt)

# The plugin tests' modules, written as text in tests/plugins/ and assembled at build time into
# the calling folder's build tree; the given sources find them under RUNEL_PLUGIN_FIXTURES. Only
# those sources see the macro, outside precompiled headers and batches: a test target's PCH is
# shared with others that do not define it.
set(RUNEL_PLUGIN_WAT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/plugins CACHE INTERNAL "")
function(runel_plugin_fixtures target)
  set(sources ${ARGN})
  find_program(WAT2WASM wat2wasm REQUIRED)
  file(GLOB wats CONFIGURE_DEPENDS ${RUNEL_PLUGIN_WAT_DIR}/*.wat)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/plugins)
  set(outs)
  foreach(wat ${wats})
    get_filename_component(stem ${wat} NAME_WE)
    add_custom_command(OUTPUT ${out_dir}/${stem}.wasm
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${WAT2WASM} ${wat} -o ${out_dir}/${stem}.wasm
      DEPENDS ${wat}
      COMMENT "Assembling tests/plugins/${stem}.wat")
    list(APPEND outs ${out_dir}/${stem}.wasm)
  endforeach()
  add_custom_target(${target}-plugins DEPENDS ${outs})
  add_dependencies(${target} ${target}-plugins)
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_DEFINITIONS RUNEL_PLUGIN_FIXTURES="${out_dir}"
    SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# runel_group_small_sources(<folder>): compiles the cheap sources of every target below <folder>
# in groups, each group one translation unit.
#
# Every unit that reads our headers pays a fixed cost before its own code starts (the precompiled
# header's load and the instantiations that the headers' inline code needs), and most of what two
# sources of one target instantiate is the same: CI's batches of eight cost about 45% of their
# files compiled one by one. A one-line change rebuilds its whole group, so groups stay under
# RUNEL_GROUP_SECONDS of estimated CPU time, no more than a heavy source costs on its own.
#
# What a source costs on its own comes from cmake/unit-costs.tsv (WRITE_COSTS=1
# scripts/build-cost.sh writes it); a source it does not list counts as RUNEL_GROUP_UNKNOWN. A group
# is estimated at the target's cheapest source (what every unit of it pays before its own code)
# plus nine tenths of what each file costs above that. Sources are taken in the order their
# target lists them, so a folder's files group together. CI's batches (RUNEL_UNITY) take the place
# of groups.
set(RUNEL_GROUP_SECONDS 7.5 CACHE STRING "Estimated CPU-seconds at which a group of sources closes")
set(RUNEL_GROUP_UNKNOWN 3.0 CACHE STRING "Estimated CPU-seconds of a source the cost table lacks")

function(runel_group_small_sources folder)
  # Each source's cost in tenths of a second, each target's factor in hundredths.
  runel_read_table(unit-costs.tsv runel_cost_ 1)
  runel_read_table(group-factors.tsv runel_factor_ 2)
  set(group_notes)
  runel_fixed(cap ${RUNEL_GROUP_SECONDS} 1)
  runel_fixed(unknown ${RUNEL_GROUP_UNKNOWN} 1)
  runel_targets_below(targets ${folder})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    # Each source's key in the cost table, and the target's cheapest source: about what every
    # unit of the target pays before its own code, paid once per group.
    set(paths)
    set(floor -1)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "\\$<")
        continue()
      endif()
      if(IS_ABSOLUTE ${source})
        set(path ${source})
      else()
        set(path ${source_dir}/${source})
      endif()
      get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        continue()
      endif()
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE generated)
      if(generated)
        file(RELATIVE_PATH key ${CMAKE_BINARY_DIR} ${path})
        set(key build-tree/${key})
      else()
        file(RELATIVE_PATH key ${CMAKE_SOURCE_DIR} ${path})
      endif()
      set(cost ${unknown})
      if(DEFINED runel_cost_${key})
        set(cost ${runel_cost_${key}})
        if(floor LESS 0 OR cost LESS floor)
          set(floor ${cost})
        endif()
      endif()
      list(APPEND paths ${path})
      set(cost_${path} ${cost})
    endforeach()
    if(floor LESS 0)
      set(floor 0)
    endif()
    # A group is estimated at that floor plus nine tenths of what each file costs above it, times
    # the target's factor: what its groups cost, measured, against that estimate.
    set(factor 100)
    if(DEFINED runel_factor_${target})
      set(factor ${runel_factor_${target}})
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    file(RELATIVE_PATH objects ${CMAKE_BINARY_DIR} ${binary_dir}/CMakeFiles/${target}.dir/Unity)
    set(group 0)
    set(estimate ${floor})
    set(members 0)
    set(groups 0)
    foreach(path ${paths})
      math(EXPR above "(${cost_${path}} - ${floor}) * 9 / 10")
      math(EXPR after "${estimate} + ${above}")
      math(EXPR scaled "${after} * ${factor} / 100")
      if(members GREATER 0 AND scaled GREATER cap)
        runel_note_group()
        math(EXPR group "${group} + 1")
        set(members 0)
        math(EXPR after "${floor} + ${above}")
      endif()
      set(estimate ${after})
      math(EXPR members "${members} + 1")
      if(members EQUAL 2)
        math(EXPR groups "${groups} + 1")
      endif()
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP g${group})
    endforeach()
    runel_note_group()
    if(groups GREATER 0)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endif()
    if(paths)
      math(EXPR units_${target} "${group} + 1")
    else()
      set(units_${target} 0)
    endif()
  endforeach()
  # What each group was estimated at before the factor, for WRITE_FACTORS=1 scripts/build-cost.sh.
  file(WRITE ${CMAKE_BINARY_DIR}/unit-groups.tsv "${group_notes}")
  runel_drop_idle_headers("${targets}")
endfunction()

# runel_note_group(): notes the group being closed, when it has more than one member, as its
# object, target and estimated tenths of a second in group_notes.
macro(runel_note_group)
  if(members GREATER 1)
    string(APPEND group_notes "${objects}/unity_g${group}_cxx.cxx.o\t${target}\t${estimate}\n")
  endif()
endmacro()

# runel_drop_idle_headers(<targets>): a precompiled header costs more to build (3-10 s) than it
# saves a unit (about 1 s for GoogleTest's headers), so a target whose header would serve at most
# two units, counting the targets that reuse it, parses its headers in those units instead.
# Expects units_<target> from runel_group_small_sources.
function(runel_drop_idle_headers targets)
  foreach(target ${targets})
    get_target_property(owner ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(owner AND DEFINED units_${target})
      list(APPEND reusers_${owner} ${target})
    endif()
  endforeach()
  foreach(target ${targets})
    get_target_property(headers ${target} PRECOMPILE_HEADERS)
    if(NOT headers OR NOT DEFINED units_${target})
      continue()
    endif()
    set(units ${units_${target}})
    foreach(reuser ${reusers_${target}})
      math(EXPR units "${units} + ${units_${reuser}}")
    endforeach()
    if(units LESS_EQUAL 2)
      foreach(user ${target} ${reusers_${target}})
        set_target_properties(${user} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
      endforeach()
    endif()
  endforeach()
endfunction()

# runel_read_table(<file> <prefix> <digits>): sets <prefix><name> in the caller's scope for each
# "<name><TAB><number>" row of cmake/<file>, the number as an integer of <digits> decimals.
macro(runel_read_table file prefix digits)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/${file})
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/${file} runel_table_lines REGEX "^[^#]")
  foreach(runel_table_line ${runel_table_lines})
    if(runel_table_line MATCHES "^([^\t]+)\t([0-9.]+)$")
      set(runel_table_name ${CMAKE_MATCH_1})
      runel_fixed(runel_table_value ${CMAKE_MATCH_2} ${digits})
      set(${prefix}${runel_table_name} ${runel_table_value})
    endif()
  endforeach()
endmacro()

# runel_fixed(<out> <number> <digits>): the number as an integer of <digits> decimals, further
# decimals cut off: ("2.5", 1) -> 25, ("3", 1) -> 30, ("0.83", 2) -> 83.
function(runel_fixed out number digits)
  if(NOT number MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    message(FATAL_ERROR "not a number: ${number}")
  endif()
  string(SUBSTRING "${CMAKE_MATCH_3}0000000000" 0 ${digits} decimals)
  math(EXPR value "${CMAKE_MATCH_1}${decimals}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# runel_targets_below(<out> <folder>): the targets that <folder> and the folders below it define.
function(runel_targets_below out folder)
  get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    runel_targets_below(below ${subfolder})
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

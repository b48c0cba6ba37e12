# Runs the C program, then checks its PDF with qpdf and poppler, compares it with the tool's PDF of
# the same file, its timing line, and the names the shared library exports.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${PROGRAM} ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE root ERROR_VARIABLE err
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "c_api_test failed (${status}): ${err}")
endif()
if(NOT err MATCHES "^⏱CORE compile  layout=[0-9]+\\.[0-9]ms  pdfEmit=[0-9]+\\.[0-9]ms  pages=1\n$")
  message(FATAL_ERROR "standard error is not one timing line: [${err}]")
endif()

set(pdf ${WORK}/bridge.pdf)
execute_process(COMMAND qpdf --check ${pdf} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qpdf --check: ${out}")
endif()
execute_process(COMMAND pdfinfo ${pdf} OUTPUT_VARIABLE info RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT info MATCHES "\nPages: +1\n" OR NOT info MATCHES "\nTagged: +yes\n")
  message(FATAL_ERROR "pdfinfo: ${info}")
endif()
execute_process(COMMAND pdftotext ${pdf} - OUTPUT_VARIABLE text RESULT_VARIABLE status)
foreach(expected "Heading" "First paragraph." "Second paragraph.")
  string(FIND "${text}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "pdftotext lacks '${expected}': ${text}")
  endif()
endforeach()

execute_process(COMMAND ${TOOL} compile ${root}/main.rnl ${WORK}/tool.pdf RESULT_VARIABLE status ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "runel compile: ${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${pdf} ${WORK}/tool.pdf RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the bridge's PDF differs from runel compile's")
endif()

execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(names)
# Lowercase types are local: template statics that the version script hid stay in the dynamic
# table as local symbols, which no one can bind to.
foreach(line ${lines})
  if(line MATCHES " [A-Z] [^ ]+$")
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names ${name})
  endif()
endforeach()
list(SORT names)
set(entries compile_runel_to_pdf_in_project free_image_buffer free_pdf_buffer runel_compile_in_project
  runel_free_diagnostics_result runel_free_string runel_get_diagnostics runel_invalidate_files
  runel_jump_from_click runel_jump_from_cursor runel_compile_pdf_for_export runel_cancel_compile)
# Pages, text model, outlines and syntax services.
list(APPEND entries runel_page_count runel_page_size runel_page_revision runel_page_display_list runel_font_data
  runel_image_data runel_image_pdf_data runel_page_text_json runel_document_outline runel_free_document_outline_result
  runel_highlight runel_free_highlight_result runel_cursor_mode runel_find_matching_bracket runel_text_ranges
  runel_free_text_ranges runel_outline runel_free_outline_result)
list(APPEND entries runel_autocomplete runel_free_autocomplete_result runel_symbols runel_free_symbols_result
  runel_bib_parse runel_render_svg runel_load_package_index runel_set_local_namespaces runel_download_package
  runel_package_cache_dir runel_remove_package runel_register_compat_version runel_unregister_compat_version)
list(SORT entries)
if(NOT names STREQUAL entries)
  message(FATAL_ERROR "the library exports ${names}, not only the entries")
endif()
file(REMOVE_RECURSE ${WORK})

# The parts above the library cut along an outside library: the data loaders (runel-formats, with
# expat and libyaml), the SVG reader (runel-formats' XML reader, zlib for gzip data, HarfBuzz for
# its text), PDF images (qpdf), citations (runel-csl and runel-bib) and raw highlighting
# (runel-highlight). Each links the library and fills a slot of it as its program starts
# (runel/library/part_slot.h), so that the library links none of them: a program that evaluates
# without reading such files, like the evaluator's tests, links no image, XML or YAML library.
# Programs take them all through runel-library-parts, together with the raster decoders.
runel_package_part(runel-data-loaders
  SOURCES loading/cbor.cpp loading/codecs.cpp loading/csv.cpp loading/json.cpp loading/toml.cpp
          loading/value_data.cpp loading/xml.cpp loading/yaml.cpp
  DEPS runel-library runel-formats)
# HarfBuzz's include folder goes on the one source that shapes: on the part's command line it would
# change the flags of every source.
find_package(ZLIB REQUIRED)
runel_package_part(runel-svg-reader SOURCES visualize/svg/parse.cpp visualize/svg/xml.cpp
  DEPS runel-library PRIVATE_DEPS runel-formats ZLIB::ZLIB ${HARFBUZZ_LINK_LIBRARIES})
set_source_files_properties(src/visualize/svg/parse.cpp TARGET_DIRECTORY runel-svg-reader
  PROPERTIES INCLUDE_DIRECTORIES "${HARFBUZZ_INCLUDE_DIRS}")
# The PDF reader of PDF images: qpdf, which throws and needs C++17, behind its one adapter source.
# Linked by file, as qpdf's pkg-config names no include folder or flags the part lacks.
pkg_check_modules(QPDF REQUIRED libqpdf)
set(pdf_qpdf ${CMAKE_CURRENT_SOURCE_DIR}/src/visualize/image/pdf_qpdf.cpp)
runel_package_part(runel-pdf-images SOURCES visualize/image/pdf_qpdf.cpp
  DEPS runel-library PRIVATE_DEPS ${QPDF_LINK_LIBRARIES})
runel_throwing_adapter(runel-pdf-images ${pdf_qpdf})
runel_cxx17_sources(runel-pdf-images ${pdf_qpdf})
set_property(SOURCE ${pdf_qpdf} TARGET_DIRECTORY runel-pdf-images APPEND PROPERTY
  COMPILE_DEFINITIONS POINTERHOLDER_TRANSITION=4)
runel_package_part(runel-citations
  SOURCES model/cite_content.cpp model/csl_styles.cpp model/loaded_bibliography.cpp model/works.cpp
  DEPS runel-library PRIVATE_DEPS runel-csl runel-bib runel-memo runel-timing)
runel_package_part(runel-raw-highlight SOURCES text/raw_highlight.cpp text/raw_load.cpp
  DEPS runel-library PRIVATE_DEPS runel-highlight runel-memo runel-timing)

# runel_library_parts(): the interface that programs link for every part the library reaches
# through a slot. Nothing names a part's installing object, so whatever links a part tells the
# linker to keep it, through the symbol that object defines (runel_<part>_part).
function(runel_library_parts)
  add_library(runel-library-parts INTERFACE)
  set(parts runel-data-loaders runel-svg-reader runel-pdf-images runel-citations runel-raw-highlight runel-raster)
  target_link_libraries(runel-library-parts INTERFACE ${parts})
  foreach(part ${parts})
    string(REPLACE "-" "_" symbol ${part})
    target_link_options(${part} INTERFACE "LINKER:--undefined=${symbol}_part")
  endforeach()
  # Declared before the library, the parts above it take its precompiled header once it exists.
  if(RUNEL_PCH)
    foreach(part runel-data-loaders runel-svg-reader runel-citations runel-raw-highlight)
      target_precompile_headers(${part} REUSE_FROM runel-library)
    endforeach()
  endif()
endfunction()

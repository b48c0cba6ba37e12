# The raster codecs: PNG, JPEG, GIF and WebP decoding with EXIF reading. Their headers stay inside
# src/visualize/image/, and so does libpng's include folder: on the package's command line it would
# change the flags of every source. The tests and the benchmark link the codecs too, to encode
# their fixtures.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RASTER_CODECS REQUIRED libpng libjpeg libwebp libwebpdemux libexif zlib)
find_library(GIF_LIB gif REQUIRED)
set(RASTER_CODEC_LIBS ${RASTER_CODECS_LINK_LIBRARIES} ${GIF_LIB} CACHE INTERNAL "")
set(RASTER_CODEC_INCLUDES ${RASTER_CODECS_INCLUDE_DIRS} CACHE INTERNAL "")
target_link_libraries(runel-library PRIVATE ${RASTER_CODEC_LIBS})
set_source_files_properties(src/visualize/image/codec_png.cpp TARGET_DIRECTORY runel-library
  PROPERTIES INCLUDE_DIRECTORIES "${RASTER_CODEC_INCLUDES}")
if(RUNEL_TESTS)
  target_link_libraries(runel-library-tests PRIVATE ${RASTER_CODEC_LIBS})
  set_source_files_properties(tests/raster_fixtures.cpp TARGET_DIRECTORY runel-library-tests
    PROPERTIES INCLUDE_DIRECTORIES "${RASTER_CODEC_INCLUDES}")
endif()

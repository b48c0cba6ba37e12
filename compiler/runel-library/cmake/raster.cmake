# The raster images: PNG, JPEG, GIF and WebP decoding with EXIF reading, the decoded-image cache and
# the PDF form of a raster, a part of their own so that only what reads images links the codecs.
# Their headers stay inside src/visualize/image/, and so does libpng's include folder: on the
# part's command line it would change the flags of every source. The tests' fixtures are encoded by
# runel-test-support-raster.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RASTER_CODECS REQUIRED libpng libjpeg libwebp libwebpdemux libexif zlib)
find_library(GIF_LIB gif REQUIRED)
set(RASTER_CODEC_LIBS ${RASTER_CODECS_LINK_LIBRARIES} ${GIF_LIB} CACHE INTERNAL "")
set(RASTER_CODEC_INCLUDES ${RASTER_CODECS_INCLUDE_DIRS} CACHE INTERNAL "")
# libexif, giflib and libwebp are loaded with the first EXIF record, GIF or WebP (exif.cpp,
# codec_gif.cpp, codec_webp.cpp): the part names only their headers.
set(RASTER_LINKED_LIBS ${RASTER_CODEC_LIBS})
list(FILTER RASTER_LINKED_LIBS EXCLUDE REGEX "libexif|libgif|libwebp")
set(raster_dir visualize/image)
runel_package_part(runel-raster
  SOURCES ${raster_dir}/codec_gif.cpp ${raster_dir}/codec_jpeg.cpp ${raster_dir}/codec_png.cpp
          ${raster_dir}/codec_webp.cpp ${raster_dir}/exif.cpp ${raster_dir}/pdf_raster.cpp ${raster_dir}/raster.cpp
          ${raster_dir}/raster_cache.cpp
  TESTS raster_test.cpp
  DEPS runel-library-base runel-utils
  PRIVATE_DEPS runel-memo runel-timing ${RASTER_LINKED_LIBS})
set_source_files_properties(src/visualize/image/codec_png.cpp TARGET_DIRECTORY runel-raster
  PROPERTIES INCLUDE_DIRECTORIES "${RASTER_CODEC_INCLUDES}")
if(RUNEL_TESTS)
  target_link_libraries(runel-raster-tests PRIVATE runel-test-support-raster)
endif()

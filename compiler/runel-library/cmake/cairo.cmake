# cairo: the curve's geometric queries (hit tests of fills and strokes, bounding boxes) and the
# shapes' bounding boxes, a part above the library so that only what asks them uses cairo; its
# headers stay in the sources that call it. cairo itself is loaded on the first call through the
# table of runel-cairo (visualize/cairo_api.h): linked, it and the libraries below it would cost
# every start of the tool. Users of the table add cairo's headers themselves.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
runel_package_part(runel-cairo SOURCES visualize/cairo_api.cpp DEPS runel-utils)
runel_headers_only(runel-cairo PkgConfig::CAIRO)
runel_package_part(runel-curve-geometry SOURCES visualize/curve_geometry.cpp visualize/shape_bbox.cpp
  TESTS curve_geometry_test.cpp shape_bbox_test.cpp
  DEPS runel-library PRIVATE_DEPS runel-cairo)
runel_headers_only(runel-curve-geometry PkgConfig::CAIRO)
# Filtered SVG groups drawn to pixels, the same way above the library.
runel_package_part(runel-svg-raster SOURCES visualize/svg/raster DEPS runel-library PRIVATE_DEPS runel-cairo PkgConfig::HARFBUZZ)
runel_headers_only(runel-svg-raster PkgConfig::CAIRO)

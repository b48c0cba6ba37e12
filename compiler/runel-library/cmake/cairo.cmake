# cairo: the curve's geometric queries (hit tests of fills and strokes, bounding boxes) and the
# shapes' bounding boxes, a part above the library so that only what asks them links cairo; its
# headers stay in the one source.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
runel_package_part(runel-curve-geometry SOURCES visualize/curve_geometry.cpp visualize/shape_bbox.cpp
  TESTS curve_geometry_test.cpp shape_bbox_test.cpp
  DEPS runel-library PRIVATE_DEPS PkgConfig::CAIRO)
# Filtered SVG groups drawn to pixels, the same way above the library.
runel_package_part(runel-svg-raster SOURCES visualize/svg/raster DEPS runel-library PRIVATE_DEPS PkgConfig::CAIRO PkgConfig::HARFBUZZ)

# Little CMS: the colour management that turns CMYK colours into sRGB through the built-in profile.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
target_link_libraries(runel-library PRIVATE PkgConfig::LCMS2)

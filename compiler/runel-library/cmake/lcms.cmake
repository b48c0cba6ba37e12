# Little CMS: the colour management that turns CMYK colours into sRGB through the built-in profile,
# a part of its own so that a program that converts no CMYK colour links no colour engine. The part
# installs its transform when the program starts (visualize/cmyk_transform.h), so it is linked whole:
# programs link it through runel-color-profile.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
runel_package_part(runel-cms SOURCES visualize/color_cmyk.cpp
  DEPS runel-library-base PRIVATE_DEPS runel-utils PkgConfig::LCMS2)
add_library(runel-color-profile INTERFACE)
target_link_libraries(runel-color-profile INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,runel-cms>")

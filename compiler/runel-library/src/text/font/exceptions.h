// The table of faces whose name and OS/2 fields misdescribe them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runel {

enum class ExceptionStyle : uint8_t { Keep, Oblique };

// One face's corrections; an empty family and a zero weight or stretch leave the read value.
struct FontException {
  std::string_view postscript_name;
  std::string_view family;
  uint16_t weight = 0;
  uint16_t stretch = 0;
  ExceptionStyle style = ExceptionStyle::Keep;
};

const FontException* find_font_exception(std::string_view postscript_name);
size_t font_exception_count();

}  // namespace runel

// The committed test fonts of tests/fonts (made by make_test_fonts.py there).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/text/font/font.h"

namespace runel::test {

inline Bytes font_file(const std::string& name) {
  std::ifstream in("fonts/" + name, std::ios::binary);
  return Bytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

inline Font load_font(const std::string& name) { return Font::new_(font_file(name), 0).value(); }

}  // namespace runel::test

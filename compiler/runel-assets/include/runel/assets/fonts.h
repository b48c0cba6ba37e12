// The font files built into the program: sixteen single-face files, linked in as read-only data.
//
// The bytes are static storage that lives as long as the process; any thread may read them. The
// order is the order in which the faces enter a font book: Libertinus Serif (Regular, Bold, Italic,
// Bold Italic, Semibold, Semibold Italic), New Computer Modern Math (Book, Regular), New Computer
// Modern (Regular, Bold, Italic, Bold Italic), DejaVu Sans Mono (Bold, Bold Oblique, Oblique, Book).
#pragma once

#include <cstdint>
#include <span>

namespace runel::assets {

struct FontFile {
  const char* name;  // the file's name in compiler/runel-assets/fonts/
  std::span<const uint8_t> data;
};

std::span<const FontFile> fonts();

}  // namespace runel::assets

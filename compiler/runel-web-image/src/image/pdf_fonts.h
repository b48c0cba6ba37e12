// The fonts a PDF page gets where it names a font without embedding it: TeX Gyre Heros, Cursor
// and Termes for the sans-serif, fixed-pitch and serif standard fonts, DejaVu Sans for the symbol
// and dingbat ones. Read once from the system's font folders and shared.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "runel/library/foundations/bytes.h"

namespace runel::web_image {

// The 14 standard fonts, in their usual order.
enum class StandardFont : uint8_t {
  Helvetica, HelveticaBold, HelveticaOblique, HelveticaBoldOblique,
  Courier, CourierBold, CourierOblique, CourierBoldOblique,
  TimesRoman, TimesBold, TimesItalic, TimesBoldItalic,
  ZapfDingbats, Symbol,
};

struct FallbackFont {
  bool fixed_pitch = false;
  bool serif = false;
  bool bold = false;
  bool italic = false;
};

using PdfFontQuery = std::variant<StandardFont, FallbackFont>;

// The standard font a base font name stands for ("Helvetica-Bold", "Times-Roman", "Arial,Bold"
// with its common aliases).
std::optional<StandardFont> standard_font(std::string_view base_font);

// The substitute's bytes and face index; none only where the font file is missing.
std::optional<std::pair<Bytes, uint32_t>> resolve_pdf_font(const PdfFontQuery& query);

// The file name of the substitute, for tests.
std::string_view substitute_file(const PdfFontQuery& query);

}  // namespace runel::web_image

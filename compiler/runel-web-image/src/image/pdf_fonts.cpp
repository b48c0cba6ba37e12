/*
 * Maps a font request to one of fourteen font files and reads each file at most once per process.
 * Both kinds of query go through index_of, whose result picks the path in kFiles and the matching
 * slot in the static array of loaded bytes, so the two arrays must agree in length and order.
 * standard_font is a separate step for callers that hold only a name: its result can be passed on
 * as a query.
 */
#include "pdf_fonts.h"

#include <array>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace runel::web_image {

namespace pdf_fonts_detail {

// Entries stand in the order of StandardFont's enumerators, since the enumerator's value is the
// index. Each family is a block of four: regular, bold, italic, bold italic. The last two entries
// name the same file, so it is read into two slots if both are asked for.
constexpr std::array<std::string_view, 14> kFiles = {
    RUNEL_TEXGYRE_DIR "/texgyreheros-regular.otf",   RUNEL_TEXGYRE_DIR "/texgyreheros-bold.otf",
    RUNEL_TEXGYRE_DIR "/texgyreheros-italic.otf",    RUNEL_TEXGYRE_DIR "/texgyreheros-bolditalic.otf",
    RUNEL_TEXGYRE_DIR "/texgyrecursor-regular.otf",  RUNEL_TEXGYRE_DIR "/texgyrecursor-bold.otf",
    RUNEL_TEXGYRE_DIR "/texgyrecursor-italic.otf",   RUNEL_TEXGYRE_DIR "/texgyrecursor-bolditalic.otf",
    RUNEL_TEXGYRE_DIR "/texgyretermes-regular.otf",  RUNEL_TEXGYRE_DIR "/texgyretermes-bold.otf",
    RUNEL_TEXGYRE_DIR "/texgyretermes-italic.otf",   RUNEL_TEXGYRE_DIR "/texgyretermes-bolditalic.otf",
    RUNEL_DEJAVU_DIR "/DejaVuSans.ttf",              RUNEL_DEJAVU_DIR "/DejaVuSans.ttf",
};

size_t index_of(const PdfFontQuery& query) {
  if (const StandardFont* font = std::get_if<StandardFont>(&query)) return static_cast<size_t>(*font);
  const FallbackFont& f = std::get<FallbackFont>(query);
  // Fixed pitch wins over serif: a fixed-pitch serif request is a typewriter face.
  size_t family = f.fixed_pitch ? 4 : f.serif ? 8 : 0;
  // Serif, bold and italic give 8 + 1 + 2 = 11, the last Termes file. A fallback query stays
  // within 0 to 11; the symbol entries 12 and 13 are reached by StandardFont alone.
  return family + (f.bold ? 1 : 0) + (f.italic ? 2 : 0);
}

struct Loaded {
  std::once_flag once;
  std::optional<Bytes> bytes;
};

}  // namespace pdf_fonts_detail

// The returned view points into a string literal, so it stays valid for the whole process.
std::string_view substitute_file(const PdfFontQuery& query) {
  std::string_view path = pdf_fonts_detail::kFiles[pdf_fonts_detail::index_of(query)];
  return path.substr(path.rfind('/') + 1);
}

std::optional<std::pair<Bytes, uint32_t>> resolve_pdf_font(const PdfFontQuery& query) {
  using namespace pdf_fonts_detail;
  static std::array<Loaded, 14> loaded;
  size_t index = index_of(query);
  Loaded& slot = loaded[index];
  // A file that cannot be opened counts as done too: the lambda returns normally, the slot stays
  // empty and later calls give none without trying the disk again. Concurrent callers of one slot
  // wait here, which is why the bytes can be read below without a lock.
  std::call_once(slot.once, [&] {
    std::ifstream file{std::string(kFiles[index]), std::ios::binary};
    if (!file) return;
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    slot.bytes = Bytes::from_vec(std::move(data));
  });
  if (!slot.bytes) return std::nullopt;
  return std::pair<Bytes, uint32_t>(*slot.bytes, 0);
}

// The match is exact and case-sensitive, so "ABCDEF+Arial" finds nothing; pick_substitute strips
// such a prefix before it calls.
std::optional<StandardFont> standard_font(std::string_view name) {
  // A subset prefix ("ABCDEF+") never names a standard font: such a font is embedded.
  struct Alias {
    std::string_view name;
    StandardFont font;
  };
  static constexpr Alias kAliases[] = {
      {"Helvetica", StandardFont::Helvetica},
      {"Helvetica-Bold", StandardFont::HelveticaBold},
      {"Helvetica-Oblique", StandardFont::HelveticaOblique},
      {"Helvetica-BoldOblique", StandardFont::HelveticaBoldOblique},
      {"Arial", StandardFont::Helvetica},
      {"Arial,Bold", StandardFont::HelveticaBold},
      {"Arial,Italic", StandardFont::HelveticaOblique},
      {"Arial,BoldItalic", StandardFont::HelveticaBoldOblique},
      {"Courier", StandardFont::Courier},
      {"Courier-Bold", StandardFont::CourierBold},
      {"Courier-Oblique", StandardFont::CourierOblique},
      {"Courier-BoldOblique", StandardFont::CourierBoldOblique},
      {"CourierNew", StandardFont::Courier},
      {"CourierNew,Bold", StandardFont::CourierBold},
      {"CourierNew,Italic", StandardFont::CourierOblique},
      {"CourierNew,BoldItalic", StandardFont::CourierBoldOblique},
      {"Times-Roman", StandardFont::TimesRoman},
      {"Times-Bold", StandardFont::TimesBold},
      {"Times-Italic", StandardFont::TimesItalic},
      {"Times-BoldItalic", StandardFont::TimesBoldItalic},
      {"TimesNewRoman", StandardFont::TimesRoman},
      {"TimesNewRoman,Bold", StandardFont::TimesBold},
      {"TimesNewRoman,Italic", StandardFont::TimesItalic},
      {"TimesNewRoman,BoldItalic", StandardFont::TimesBoldItalic},
      {"ZapfDingbats", StandardFont::ZapfDingbats},
      {"Symbol", StandardFont::Symbol},
  };
  for (const Alias& alias : kAliases) {
    if (alias.name == name) return alias.font;
  }
  return std::nullopt;
}

}  // namespace runel::web_image

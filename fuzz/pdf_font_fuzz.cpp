// Any bytes as a font face: the writer refuses the face, fails the finish with a font error, or
// writes a file that qpdf reads back. Never a crash.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qpdf_read_back.h"
#include "runel/pdf_writer/document.h"

using namespace runel::pdf_writer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + size);
  FontRef font = Font::new_(bytes, *bytes, 0, {});
  if (!font) return 0;
  Document document(Settings{});
  Surface surface = document.start_page(*PageSettings::from_wh(100, 100));
  std::vector<Glyph> glyphs;
  for (uint32_t g = 0; g < 256; ++g) glyphs.push_back(Glyph{g, 0, 1, 1, 0, 0, 0});
  surface.set_fill(Fill{});
  surface.draw_glyphs(0, 50, glyphs, font, "x", 10, false);
  surface.finish();
  auto finished = std::move(document).finish();
  if (finished.is_err()) {
    if (finished.error().kind != WriterError::Kind::Font) std::abort();
    return 0;
  }
  const std::vector<uint8_t>& pdf = finished.value();
  auto read = fuzz_read_back::read_back(pdf.data(), pdf.size());
  if (!read || read->pages != 1) std::abort();
  return 0;
}

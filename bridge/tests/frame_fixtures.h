// Small frames for the encoder and text-model tests: the committed test fonts, text runs with
// chosen advances, and groups.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runel/library/foundations/bytes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"

namespace runel::bridge::frame_fixtures {

inline Bytes test_font_file(const std::string& name) {
  std::ifstream in(std::string(RUNEL_TEST_FONTS) + "/" + name, std::ios::binary);
  return Bytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

inline Font test_font(const Bytes& file, uint32_t face = 0) { return Font::new_(file, face).value(); }

// A run in `font` at `size` points; glyph i has id i + 1, the advance `advances[i]` em and the
// cluster starting at `clusters[i]` (0 when not given).
inline TextItem text_item(const Font& font, double size, std::string text, std::vector<double> advances,
                          std::vector<uint16_t> clusters = {}, Paint fill = Color(ProcessColor::luma(0))) {
  TextItem item{.font = font.instantiate(FontVariant{}, Abs::pt(size), FontVariations{}),
                .size = Abs::pt(size),
                .fill = std::move(fill),
                .lang = Lang::english(),
                .region = std::nullopt,
                .text = SharedString(text),
                .glyphs = {},
                .spans = {},
                .extras = {}};
  for (size_t i = 0; i < advances.size(); i++) {
    TextGlyph glyph;
    glyph.id = static_cast<uint16_t>(i + 1);
    if (i < clusters.size()) glyph.range = TextGlyph::Range{clusters[i], clusters[i]};
    item.glyphs.push_back(glyph);
    item.set_advance(i, Em(advances[i]));
  }
  return item;
}

inline FrameItem text(TextItem item) { return FrameItem{std::move(item)}; }

inline Point pt(double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); }

inline FrameItem group(Frame frame, Transform transform = Transform::identity()) {
  GroupItem g(std::move(frame));
  g.transform = transform;
  return FrameItem::group(std::move(g));
}

}  // namespace runel::bridge::frame_fixtures

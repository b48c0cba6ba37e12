// The fonts stored in the program, as the first faces of an embedder's font store.
//
// The stored files are parsed once, when the store is filled; their bytes are the program's own
// and are wrapped, never copied.
#pragma once

#include <optional>
#include <span>

#include "runel/kit/font_store.h"
#include "runel/library/foundations/bytes.h"

namespace runel::kit {

// A font parsed when the store was filled; each load answers a shared copy of it.
class ReadyFontSource final : public FontSource {
 public:
  explicit ReadyFontSource(Font font) : m_font(std::move(font)) {}
  std::optional<Font> load() const override { return m_font; }

 private:
  Font m_font;
};

// Appends every face that parses of each file, in the files' order, as ready slots. Pass
// `runel::embedded_fonts()` for the program's own files.
void load_embedded_fonts(FontStore& store, std::span<const Bytes> files);

}  // namespace runel::kit

#include "runel/kit/embedded_fonts.h"

#include <memory>

namespace runel::kit {

void load_embedded_fonts(FontStore& store, std::span<const Bytes> files) {
  for (const Bytes& data : files) {
    for (Font& font : Font::iter(data)) {
      FontInfo info = font.info();
      store.push(std::move(info), std::make_unique<ReadyFontSource>(std::move(font)));
    }
  }
}

}  // namespace runel::kit

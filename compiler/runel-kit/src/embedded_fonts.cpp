#include "runel/kit/embedded_fonts.h"

#include <memory>

#include "runel/kit/mapped_file.h"

namespace runel::kit {

void load_embedded_fonts(FontStore& store, std::span<const Bytes> files) {
  for (const Bytes& data : files) {
    for (Font& font : Font::iter(data)) {
      FontInfo info = font.info();
      store.push(std::move(info), std::make_unique<ReadyFontSource>(std::move(font)));
    }
    // Most of the program's faces are never used, and their read tables need not stay resident.
    release_pages(data);
  }
}

}  // namespace runel::kit

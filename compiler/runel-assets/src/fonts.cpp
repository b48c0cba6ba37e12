#include "runel/assets/fonts.h"

#include "incbin.h"

// Each file sits in .rodata between a start and an end label.
#define RUNEL_FONT(sym, file) RUNEL_INCBIN(runel_font_##sym, RUNEL_ASSETS_FONTS "/" file)
#include "fonts.def"
#undef RUNEL_FONT

namespace runel::assets {

namespace {
#define RUNEL_FONT(sym, file) FontFile{file, std::span<const uint8_t>(runel_font_##sym, runel_font_##sym##_end)},
const FontFile kFonts[] = {
#include "fonts.def"
};
#undef RUNEL_FONT
}  // namespace

std::span<const FontFile> fonts() { return kFonts; }

}  // namespace runel::assets

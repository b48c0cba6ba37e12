#include "runel/assets/fonts.h"

// Each file is assembled into .rodata between a start and an end label. GCC 12 has no #embed, and
// a generated array of 8.5 MB would cost far more to compile than `.incbin` costs to assemble.
#define RUNEL_FONT(sym, file)                                              \
  __asm__(".pushsection .rodata\n"                                         \
          ".balign 16\n"                                                   \
          "runel_font_" #sym ":\n"                                         \
          ".incbin \"" RUNEL_ASSETS_FONTS "/" file "\"\n"                  \
          "runel_font_" #sym "_end:\n"                                     \
          ".popsection\n");                                                \
  extern "C" const uint8_t runel_font_##sym[] __asm__("runel_font_" #sym); \
  extern "C" const uint8_t runel_font_##sym##_end[] __asm__("runel_font_" #sym "_end");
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

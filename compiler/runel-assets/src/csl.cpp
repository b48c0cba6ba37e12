/*
 * Embeds the citation styles and locales and serves them as two constant tables. Each .def list is
 * expanded several times under a different meaning of its macro: first to assemble the files'
 * bytes, last to build the rows, with `sym` tying the expansions together.
 */
#include "runel/assets/csl.h"

#include "incbin.h"

#define RUNEL_CSL_STYLE(sym, file, kind, title, ...) RUNEL_INCBIN(runel_csl_##sym, RUNEL_CSL_DIR "/styles/" file)
#include "../csl/styles.def"
#undef RUNEL_CSL_STYLE
#define RUNEL_CSL_LOCALE(sym, code) RUNEL_INCBIN(runel_csl_locale_##sym, RUNEL_CSL_DIR "/locales/locales-" code ".xml")
#include "../csl/locales.def"
#undef RUNEL_CSL_LOCALE

namespace runel::assets {

namespace {

// One static array per style, because the rows below hold only a span over their names.
#define RUNEL_CSL_STYLE(sym, file, kind, title, ...) constexpr std::string_view kNames_##sym[] = {__VA_ARGS__};
#include "../csl/styles.def"
#undef RUNEL_CSL_STYLE

#define RUNEL_CSL_STYLE(sym, file, kind, title, ...) \
  CslStyleFile{kNames_##sym, title, std::span<const uint8_t>(runel_csl_##sym, runel_csl_##sym##_end)},
const CslStyleFile kStyles[] = {
#include "../csl/styles.def"
};
#undef RUNEL_CSL_STYLE

#define RUNEL_CSL_LOCALE(sym, code) \
  CslLocaleFile{code, std::span<const uint8_t>(runel_csl_locale_##sym, runel_csl_locale_##sym##_end)},
const CslLocaleFile kLocales[] = {
#include "../csl/locales.def"
};
#undef RUNEL_CSL_LOCALE

}  // namespace

std::span<const CslStyleFile> csl_styles() { return kStyles; }

std::span<const CslLocaleFile> csl_locales() { return kLocales; }

}  // namespace runel::assets

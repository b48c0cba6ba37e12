// What the runs of one paragraph share while they are shaped: the world's font book and fonts
// already asked for, and the text settings of the last style chain. A paragraph's runs repeat
// these: asking again would only repeat world calls its recorder already holds. Settings and face
// selections are also remembered per thread by what they depend on (see shaping.cpp).
//
// Tied to one world (the engine's, while it shapes): a cache made for another world passes every
// question through. Not shared between threads; it borrows the chains it was given, which must
// outlive it.
#pragma once

#include <hb.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/library/foundations/styles.h"
#include "runel/library/model/par_settings.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"
#include "runel/library/text/lang.h"
#include "runel/library/text/text_internals.h"
#include "runel/library/text/text_styles.h"
#include "runel/utils/hash.h"

namespace runel {

class World;

// A chain's text settings as shaping reads them.
struct RunStyle {
  std::optional<ShiftSettings> shift;
  Abs size;
  FontVariations variations;
  FontVariant variant;
  bool fallback = true;
  ShapingLanguage language;
  hb_script_t script = HB_SCRIPT_INVALID;  // invalid: guessed from the text
  bool custom_script = false;
  std::vector<hb_feature_t> features;
  FontFamilies families;
  // Spacing and tracking, over the text size.
  Em tracking;
  double spacing_ratio = 1.0;
  Em spacing_abs;
  JustificationLimits limits;
  Lang lang;
  std::optional<Region> region;

  static RunStyle resolve(StyleChain styles);
  // Equal for chains whose settings resolve alike.
  static u128 key(StyleChain styles);
};

class ShapingCache {
 public:
  explicit ShapingCache(const World* world) : m_world(world) {}
  ShapingCache(const ShapingCache&) = delete;
  ShapingCache& operator=(const ShapingCache&) = delete;

  // The settings of `styles`, resolved again only when it is not the last chain asked for.
  const RunStyle& style(StyleChain styles);
  // The world's book; `world` must be the cache's.
  const FontBook& book(const World& world);
  // `book.select(family, variant)`, remembered on this thread for any book of the same content.
  std::optional<size_t> select(const FontBook& book, std::string_view family, FontVariant variant);
  // `world.font(index)`.
  std::optional<Font> font(const World& world, size_t index);
  // Whether questions about `world` may be answered from here.
  bool serves(const World* world) const { return world == m_world; }

 private:
  struct Loaded {
    size_t index;
    std::optional<Font> font;
  };

  const World* m_world;
  const FontBook* m_book = nullptr;
  std::vector<Loaded> m_fonts;
  std::optional<StyleChain> m_chain;
  std::optional<RunStyle> m_style;
};

}  // namespace runel

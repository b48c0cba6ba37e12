// The text element's style-only properties that other elements' rules write and layout reads:
// small capitals and the settings of sub- and superscripts. Users never set them directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/library/layout/em.h"

namespace runel {

class StableHasher;

// Which letters small capitals apply to.
enum class Smallcaps : uint8_t { Minuscules, All };
std::string_view debug_name(Smallcaps smallcaps);

enum class ScriptKind : uint8_t { Sub, Super };
std::string_view debug_name(ScriptKind kind);

// How a sub- or superscript is shaped: with the font's own glyphs when asked and possible, else
// synthesised by scaling and shifting; an absent shift or size leaves it to the font's metrics.
struct ShiftSettings {
  bool typographic = true;
  std::optional<Em> shift;
  std::optional<Em> size;
  ScriptKind kind = ScriptKind::Super;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const ShiftSettings&, const ShiftSettings&) = default;
};

}  // namespace runel

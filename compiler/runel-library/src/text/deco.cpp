/*
 * Hashes and prints text decorations. Underline, strikethrough and overline share one route, which
 * adapts to whether the type has an `evade` field, while highlight has fields of its own and is
 * handled apart. A decoration combines its line with its extent in both outputs.
 */
#include "runel/library/text/deco.h"

#include <fmt/format.h>

#include "runel/library/text/text_elem.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

// The check for `evade` is made at compile time, so a line type without that field simply prints
// no such entry. Doubled braces are fmt's escape for a literal one.
template <class Line>
std::string line_debug(std::string_view name, const Line& line) {
  std::string out = fmt::format("{} {{ stroke: {}, offset: {}", name, line.stroke.debug(), debug_of(line.offset));
  if constexpr (requires { line.evade; }) out += fmt::format(", evade: {}", line.evade);
  return out + fmt::format(", background: {} }}", line.background);
}

}  // namespace

void DecorationLine::hash(StableHasher& h) const {
  // The index goes in first to tell the kinds apart: an underline and an overline with equal
  // fields would otherwise feed the hasher the same data.
  h.write_usize(value.index());
  std::visit(
      [&](const auto& line) {
        using Line = std::decay_t<decltype(line)>;
        // Must stay `if constexpr`: the lambda is compiled for each line type, and a plain `if`
        // would demand highlight's fields of the others.
        if constexpr (std::is_same_v<Line, Highlight>) {
          stable_hash(h, line.fill);
          stable_hash(h, line.stroke);
          stable_hash(h, line.top_edge);
          stable_hash(h, line.bottom_edge);
          stable_hash(h, line.radius);
        } else {
          stable_hash(h, line.stroke);
          stable_hash(h, line.offset);
          if constexpr (requires { line.evade; }) stable_hash(h, line.evade);
          stable_hash(h, line.background);
        }
      },
      value);
}

std::string DecorationLine::debug() const {
  switch (kind()) {
    case Kind::Underline: return line_debug("Underline", std::get<Underline>(value));
    case Kind::Strikethrough: return line_debug("Strikethrough", std::get<Strikethrough>(value));
    case Kind::Overline: return line_debug("Overline", std::get<Overline>(value));
    // Leaves the switch for the code below, where `std::get` relies on highlight being the only
    // kind left.
    case Kind::Highlight: break;
  }
  const Highlight& line = std::get<Highlight>(value);
  return fmt::format("Highlight {{ fill: {}, stroke: {}, top_edge: {}, bottom_edge: {}, radius: {} }}",
                     debug_of(line.fill), debug_of(line.stroke), line.top_edge.debug(), line.bottom_edge.debug(),
                     debug_of(line.radius));
}

void Decoration::hash(StableHasher& h) const {
  line.hash(h);
  extent.hash(h);
}

std::string Decoration::debug() const {
  return fmt::format("Decoration {{ line: {}, extent: {} }}", line.debug(), extent.debug());
}

}  // namespace runel

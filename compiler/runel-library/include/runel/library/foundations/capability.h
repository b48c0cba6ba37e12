// Capabilities: the traits an element may implement, asked for through its descriptor's capability
// slot by their 128-bit type identity.
//
// One registry for every part of the compiler: several capabilities go by more than one name in
// the code that uses them, and the aliases below make those names the same identity.
#pragma once

#include <cstdint>
#include <string_view>

#include "runel/utils/hash.h"

namespace runel {

enum class Capability : uint8_t {
  Locatable,
  LocationNeeded,
  SelectorExcluded,
  MathOnly,
  LabelSkipped,
  FigureBody,
  ShowSet,
  Synthesize,
  Count,
  PlainText,
  Refable,
  Outlinable,
};

namespace capabilities {
inline constexpr Capability kTagged = Capability::LocationNeeded;
inline constexpr Capability kStructureMarker = Capability::LocationNeeded;
inline constexpr Capability kQueryExcluded = Capability::SelectorExcluded;
inline constexpr Capability kMathematical = Capability::MathOnly;
inline constexpr Capability kMathMarker = Capability::MathOnly;
inline constexpr Capability kFigurable = Capability::FigureBody;
inline constexpr Capability kFigureKindSource = Capability::FigureBody;
inline constexpr Capability kLabelTransparent = Capability::LabelSkipped;
}  // namespace capabilities

// "Locatable", "LocationNeeded", ...
std::string_view name_of(Capability capability);
// The identity the capability slots compare: fixed for the life of the process and distinct per
// capability.
u128 type_id_of(Capability capability);

}  // namespace runel

/*
 * Maps each capability to its name and to a 128-bit identity hashed from that name, both found by
 * using the enum value as an array index.
 */
#include "runel/library/foundations/capability.h"

#include <array>

namespace runel {

namespace {

// The order must match the enumerators of Capability, and renaming an entry changes its identity.
constexpr std::string_view kNames[] = {
    "Locatable",  "LocationNeeded", "SelectorExcluded", "MathOnly",  "LabelSkipped", "FigureBody",
    "ShowSet",    "Synthesize",     "Count",            "PlainText", "Refable",      "Outlinable",
};

}  // namespace

std::string_view name_of(Capability capability) { return kNames[static_cast<size_t>(capability)]; }

u128 type_id_of(Capability capability) {
  // Computed once per capability; the names make the identities stable across runs too.
  static const std::array<u128, std::size(kNames)> kIds = [] {
    std::array<u128, std::size(kNames)> ids{};
    for (size_t i = 0; i < std::size(kNames); i++) {
      StableHasher h;
      h.write_str(kNames[i]);
      ids[i] = h.finish128();
    }
    return ids;
  }();
  return kIds[static_cast<size_t>(capability)];
}

}  // namespace runel

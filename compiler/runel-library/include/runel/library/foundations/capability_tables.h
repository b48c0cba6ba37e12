// The tables of the capabilities that have functions, and the lookup of an element's table.
//
// An element that declares one of these capabilities defines the matching static members
// (`HeadingElem::show_set`, ...); the generated capability slot points the table at them, so a
// declared capability without its functions fails to link. PlainText's table lives in
// plain_text.h beside its walk.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/element.h"

namespace runel {

class Counter;
class CounterUpdate;
class Numbering;
class StyleChain;
class Styles;
struct Engine;

// The styles an element applies to its own realization.
struct ShowSetImpl {
  static constexpr Capability kCapability = Capability::ShowSet;
  Styles (*show_set)(const Content& elem, StyleChain styles);
};

// Fills synthesized and internal fields before realization. The element is made unique first; a
// failure leaves it unchanged.
struct SynthesizeImpl {
  static constexpr Capability kCapability = Capability::Synthesize;
  SourceResult<void> (*synthesize)(Content& elem, Engine& engine, StyleChain styles);
};

// The counter update the element applies, if any. Reads the element's own fields only.
struct CountImpl {
  static constexpr Capability kCapability = Capability::Count;
  std::optional<CounterUpdate> (*update)(const Content& elem);
};

// What references read: the supplement put before the number, the counter, the numbering.
struct RefableImpl {
  static constexpr Capability kCapability = Capability::Refable;
  Content (*supplement)(const Content& elem);
  Counter (*counter)(const Content& elem);
  std::optional<Numbering> (*numbering)(const Content& elem);
};

// What outlines read: the reference functions, then the outline's own.
struct OutlinableImpl {
  static constexpr Capability kCapability = Capability::Outlinable;
  RefableImpl refable;
  bool (*outlined)(const Content& elem);
  uint64_t (*level)(const Content& elem);
  // The displayed numbers as the outline shows them.
  Content (*prefix)(const Content& elem, Content numbers);
  Content (*body)(const Content& elem);
};

// The element's table for the capability of `Impl`, or null.
template <class Impl>
const Impl* capability_table(const Content& content) {
  auto slot = content.vtable().capability;
  return slot ? static_cast<const Impl*>(slot(type_id_of(Impl::kCapability))) : nullptr;
}

}  // namespace runel

// The link element's internal destination field, read by the frame modifiers of layout.
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/link.gen.h"

namespace runel {

Style LinkElem::set_current(std::optional<Destination> dest) {
  return Property::make(vtable(), kCurrentField, std::move(dest));
}

std::optional<Destination> LinkElem::get_current(StyleChain styles) {
  return styles.find_copy<std::optional<Destination>>(vtable(), kCurrentField).value_or(std::nullopt);
}

}  // namespace runel

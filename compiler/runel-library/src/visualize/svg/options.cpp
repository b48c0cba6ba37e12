// What the image loader asks of the SVG reader without reading: its defaults, the named widths,
// and `parse`, which forwards to the reader part.
#include "visualize/svg/parse.h"

#include <iterator>

namespace runel::svg {

constinit PartSlot<Reader> reader("runel-svg-reader");

Options base_options() { return Options{}; }

Stretch nearest_stretch(uint16_t t) {
  // The midpoints between the named widths, rounded up.
  static constexpr uint16_t kBounds[] = {563, 688, 813, 938, 1063, 1188, 1375, 1750};
  size_t i = 0;
  while (i < std::size(kBounds) && t >= kBounds[i]) i++;
  return static_cast<Stretch>(i);
}

Result<Tree, ParseError> parse(std::span<const uint8_t> data, const Options& options) {
  return reader.get()(data, options);
}

}  // namespace runel::svg

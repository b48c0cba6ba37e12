// Laid-out frames as indented text, one item per line, for golden files. Lengths are in points to
// two decimals. Text items show their font, size and text, then their glyphs (id@x, x from the
// item's start) ten to a line; shapes their geometry, fill and stroke; links their destination (a
// location as the element whose start tag carries it); tags their element and label; groups their
// transform and clip, then their frame nested.
#pragma once

#include <string>

#include "runel/layout/paged_document.h"
#include "runel/library/layout/frame.h"

namespace runel {
struct Curve;
}

namespace runel::test_support {

std::string dump_frame(const Frame& frame);

// "M 0.00,0.00 L 10.00,0.00 C .. Z": the curve's items, in points, as the dump writes them.
std::string curve_path(const Curve& curve);

// Every page's number, then its frame.
std::string dump_pages(const PagedDocument& document);

}  // namespace runel::test_support

// A laid-out frame as indented text, one item per line, for golden files: positions and sizes in
// points to two decimals, text items with their font, size and text, groups nested.
#pragma once

#include <string>

#include "runel/library/layout/frame.h"

namespace runel::layout_test {

std::string dump_frame(const Frame& frame);

}  // namespace runel::layout_test

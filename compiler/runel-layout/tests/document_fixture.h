// What the page and flow tests share beyond the support library's document runs: questions about
// the laid-out frames.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runel/library/layout/frame.h"
#include "runel/test_support/document_run.h"

namespace runel::layout_test {

// Every tag of the frame and the groups inside it, depth first.
std::vector<const Tag*> tags_in(const Frame& frame);
// The start tags among them of the named element.
size_t start_tags_of(const Frame& frame, std::string_view element);

// Where the first text item of exactly `text` starts, in the frame's coordinates (groups'
// transforms are not applied).
std::optional<Point> text_position(const Frame& frame, std::string_view text);

// How many text items of exactly `text` the frame and its groups hold.
size_t text_count(const Frame& frame, std::string_view text);

}  // namespace runel::layout_test

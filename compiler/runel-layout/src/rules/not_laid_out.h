// The elements that the paged target cannot lay out yet, and the warning for content a collector
// drops. Each element's layout removes its row from the table in `not_laid_out.cpp`; the README's
// status list names the same elements.
#pragma once

#include <span>
#include <string_view>

namespace runel {

class Content;
struct ContentVtable;
struct Engine;

namespace rules {

using ElementOf = const ContentVtable& (*)();

// The table's rows, in the order of the paged target's rule table.
std::span<const ElementOf> not_laid_out();
bool is_not_laid_out(const ContentVtable& element);

// Warns at the content's span that it was dropped: "NAME is not laid out yet" for an element of
// the table, otherwise NAME followed by `ignored` (the collector's own text for elements that are
// meant to be left out).
void warn_dropped(Engine& engine, const Content& content, std::string_view ignored);

}  // namespace rules
}  // namespace runel

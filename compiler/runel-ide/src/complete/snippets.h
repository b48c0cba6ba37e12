// The fixed snippets of the three syntax modes, in the order they are offered.
#pragma once

#include <span>
#include <string_view>

namespace runel::snippets {

struct Snippet {
  std::string_view label;
  std::string_view text;
  std::string_view detail;
};

std::span<const Snippet> markup();
std::span<const Snippet> math();
// Every code snippet, the unnamed function last: it is left out after a hash.
std::span<const Snippet> code();

}  // namespace runel::snippets

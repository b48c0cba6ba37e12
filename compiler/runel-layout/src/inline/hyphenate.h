// Hyphenation by patterns: where a word may break, for a two-letter language code, from the
// built-in patterns. Each language's patterns load on first use and are shared by all threads.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace runel::hyphenation {

// Whether the code has patterns.
bool supports(std::string_view code);

// The number of characters before each place the word may break, in order; empty without
// patterns. Matching ignores case.
std::vector<size_t> syllable_ends(std::string_view code, std::string_view word);

}  // namespace runel::hyphenation

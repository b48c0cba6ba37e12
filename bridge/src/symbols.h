// The symbol palette's table: every named variant of the standard library's `sym` module with its
// text, built once per process.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace runel::bridge {

using SymbolPair = std::pair<std::string, std::string>;  // dotted name, text

// Sorted by name byte-wise, each name once (the first variant met wins), deprecated variants left
// out. Built on first use by one caller while others wait; read-only afterwards.
const std::vector<SymbolPair>& math_symbol_table();

}  // namespace runel::bridge

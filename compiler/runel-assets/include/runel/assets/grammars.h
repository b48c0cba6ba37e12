// The built-in grammar collection's data files (minified TextMate JSON), linked in as read-only
// data: static storage that lives as long as the process; any thread may read it.
#pragma once

#include <cstdint>
#include <span>

namespace runel::assets {

struct GrammarFile {
  const char* name;   // the file's name in compiler/runel-assets/grammars/
  const char* scope;  // the grammar's top-level scope
  std::span<const uint8_t> data;
};

// In file-name order.
std::span<const GrammarFile> grammars();

}  // namespace runel::assets

// Fuzzes the Sublime-syntax loader and the engine: the bytes as a grammar, then, when it loads,
// three fixed lines highlighted with it. Either may fail; neither may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runel/highlight/highlighter.h"
#include "runel/highlight/syntax_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel::highlighting;
  auto set = SyntaxSet::build({{GrammarFormat::SublimeSyntax, std::string(reinterpret_cast<const char*>(data), size)}});
  if (set.is_err()) return 0;
  Highlighter highlighter(*set.value(), 0, default_theme());
  for (const char* line : {"let x = \"a\\\"b\" /* c", "  d */ 12 + f(g) // h", "<tag attr='v'>é</tag>"}) {
    (void)highlighter.line(line);
  }
  return 0;
}

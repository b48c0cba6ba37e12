// What the evaluator's tests share: the default library, built once, and a world around one main
// source whose text the tests read back through spans.
#pragma once

#include <string>
#include <string_view>

#include "runel/eval/memory_world.h"
#include "runel/library/library.h"
#include "runel/syntax/source.h"

namespace runel::test_support {

const Library& test_library();

class SourceWorld {
 public:
  // The source `text` at the project path `path`, over `library`.
  SourceWorld(std::string_view path, std::string text, const Library& library = test_library());

  const World& world() const { return m_world; }
  const Source& main() const { return m_source; }

 private:
  MemoryWorld m_world;
  Source m_source;
};

}  // namespace runel::test_support

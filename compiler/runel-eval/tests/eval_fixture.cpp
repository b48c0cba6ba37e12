#include "eval_fixture.h"

#include <utility>

#include "runel/eval/default_library.h"

namespace runel::test_support {

const Library& test_library() {
  // Never released, like the library's own statics.
  static const Library* const library = new Library(default_library());
  return *library;
}

SourceWorld::SourceWorld(std::string_view path, std::string text, const Library& library)
    : m_world(library, path, std::move(text)), m_source(m_world.source(m_world.main()).release_value()) {}

}  // namespace runel::test_support

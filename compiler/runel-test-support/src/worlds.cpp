/*
 * Provides the lighter fixtures: a library linked from the evaluation routines alone, fonts read
 * from the test folder, text content, and an in-memory world with the built-in fonts. The table
 * and library are built once, on first use, and shared.
 */
#include "runel/test_support/worlds.h"

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "runel/eval/eval.h"
#include "runel/library/engine/linked_routines.h"
#include "runel/library/library_builder.h"
#include "runel/library/text/text_elem.h"

namespace runel::test_support {

const Routines& eval_only_routines() {
  static const Routines kTable = link_routines({&eval_routines()});
  return kTable;
}

// Never deleted, so references to it stay valid until the process ends.
const Library& eval_library() {
  static const Library* const kLibrary = new Library(LibraryBuilder::from_routines(eval_only_routines()).build());
  return *kLibrary;
}

Font test_font(std::string_view file) {
  std::ifstream in(std::string(RUNEL_TEST_FONTS) + "/" + std::string(file), std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return *Font::new_(Bytes::from_vec(std::move(data)), 0);
}

Content text(std::string_view s) { return TextElem::packed(Str(s)); }

std::unique_ptr<MemoryWorld> font_world(std::string_view path, std::string text, const Library& lib) {
  auto world = std::make_unique<MemoryWorld>(lib, path, std::move(text));
  world->add_builtin_fonts();
  return world;
}

}  // namespace runel::test_support

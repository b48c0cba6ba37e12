#include "runel/test_support/worlds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/library/text/text_elem.h"

namespace runel::test_support {

const Library& library() {
  static const Library* const kLibrary = new Library(default_library());
  return *kLibrary;
}

Font test_font(std::string_view file) {
  std::ifstream in(std::string(RUNEL_TEST_FONTS) + "/" + std::string(file), std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return *Font::new_(Bytes::from_vec(std::move(data)), 0);
}

Content text(std::string_view s) { return TextElem::packed(Str(s)); }

std::unique_ptr<MemoryWorld> font_world(std::string_view path, std::string text, const Library& lib) {
  auto world = std::make_unique<MemoryWorld>(lib, path, std::move(text));
  world->add_builtin_fonts();
  return world;
}

LayoutWorld::LayoutWorld(std::initializer_list<std::string_view> test_fonts)
    : m_world(font_world("/main.rnl", "")),
      m_engine{m_sink, m_route, library().routines(), m_world.get(), nullptr, nullptr, &library()} {
  for (std::string_view file : test_fonts) m_world->add_font(test_font(file));
}

MemoryRun::MemoryRun(std::string_view path, std::string markup, const Routines& table, EvalFailure on_failure)
    : m_world(font_world(path, std::move(markup))),
      m_engine{m_sink, m_route, table, m_world.get(), nullptr, nullptr, &library()} {
  Source source = m_world->source(m_world->main()).release_value();
  TraceTarget no_target;
  SourceResult<Module> module = eval(*m_world, library(), no_target, m_sink, Route::root(), source);
  if (module.is_ok()) {
    m_content = module.value().content();
    return;
  }
  m_eval_errors = module.error();
  if (on_failure == EvalFailure::FailTest) ADD_FAILURE() << "evaluation failed: " << m_eval_errors[0].message.str();
}

std::string MemoryRun::warnings() const {
  std::string out;
  for (const CompilerDiagnostic& warning : m_sink.warnings()) out += warning.message.str() + "\n";
  return out;
}

}  // namespace runel::test_support

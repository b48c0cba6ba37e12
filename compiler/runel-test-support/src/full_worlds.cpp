/*
 * Builds what tests need to run the compiler in memory: a world holding the main text, fonts and
 * extra files, and an engine whose sink collects diagnostics. One routine table and one library
 * are made on first use and shared by the whole process. A LayoutWorld stops at a ready engine,
 * while a MemoryRun also evaluates its main file and keeps either the content or the errors.
 */
#include "runel/test_support/full_worlds.h"

#include <gtest/gtest.h>

#include <utility>

#include "runel/eval/eval.h"
#include "runel/layout/layout_routines.h"
#include "runel/library/engine/linked_routines.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/library_builder.h"
#include "runel/realize/realize.h"

namespace runel::test_support {

const Routines& full_routines() {
  static const Routines kTable = link_routines({&eval_routines(), &realize_routines(), &layout_routines()});
  return kTable;
}

// The library is allocated once and never deleted, so the returned reference holds even while
// other statics are being destroyed at exit.
const Library& library() {
  static const Library* const kLibrary = new Library(LibraryBuilder::from_routines(full_routines()).build());
  return *kLibrary;
}

// The engine takes the raw pointer of m_world, so m_world has to be initialised before m_engine
// and outlive it.
LayoutWorld::LayoutWorld(std::initializer_list<std::string_view> test_fonts)
    : m_world(font_world("/main.rnl", "", library())),
      m_engine{m_sink, m_route, library().routines(), m_world.get(), nullptr, nullptr, &library()} {
  for (std::string_view file : test_fonts) m_world->add_font(test_font(file));
}

MemoryRun::MemoryRun(std::string_view path, std::string markup, const Routines& table, EvalFailure on_failure,
                     const ExtraFiles& files, const TestFonts& fonts)
    : m_world(font_world(path, std::move(markup), library())),
      m_engine{m_sink, m_route, table, m_world.get(), nullptr, nullptr, &library()} {
  // Files and fonts go in before evaluation starts, so that the markup can refer to them.
  for (const auto& [file, bytes] : files) m_world->add_bytes(file, bytes);
  for (std::string_view file : fonts) m_world->add_font(test_font(file));
  Source source = m_world->source(m_world->main()).release_value();
  TraceTarget no_target;
  SourceResult<Module> module = eval(*m_world, library(), no_target, m_sink, Route::root(), source);
  if (module.is_ok()) {
    m_content = module.value().content();
    return;
  }
  // Reached only when evaluation failed; m_content then keeps its initial value. With any
  // on_failure other than FailTest the errors are just stored, for tests that expect them.
  m_eval_errors = module.error();
  if (on_failure == EvalFailure::FailTest) ADD_FAILURE() << "evaluation failed: " << m_eval_errors[0].message.str();
}

std::string MemoryRun::warnings() const {
  std::string out;
  for (const CompilerDiagnostic& warning : m_sink.warnings()) out += warning.message.str() + "\n";
  return out;
}

}  // namespace runel::test_support

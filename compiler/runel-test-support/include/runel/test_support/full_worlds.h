// Worlds and runs over the full routine table: evaluation, realization and layout with the paged
// target's rules, the same entries as the compiler's table, without linking the compiler and its
// exporters. A test binary that uses these links realization and layout.
//
// File identifiers are process-wide, so every main file path must be unique within a test binary.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/test_support/worlds.h"

namespace runel::test_support {

// Evaluation, realization and layout combined; built once and never freed.
const Routines& full_routines();

// The default library over `full_routines()`, built once and never freed.
const Library& library();

// A world of the built-in fonts, then the given test fonts in order, with an engine over it that
// has the full routines; its main file is empty.
class LayoutWorld {
 public:
  explicit LayoutWorld(std::initializer_list<std::string_view> test_fonts = {});
  LayoutWorld(const LayoutWorld&) = delete;
  LayoutWorld& operator=(const LayoutWorld&) = delete;

  const MemoryWorld& world() const { return *m_world; }
  Engine& engine() { return m_engine; }
  Sink& sink() { return m_sink; }

 private:
  std::unique_ptr<MemoryWorld> m_world;
  Sink m_sink;
  Route m_route = Route::root();
  Engine m_engine;
};

// What a failed evaluation of a run's markup does.
enum class EvalFailure : uint8_t {
  FailTest,  // fails the test; the content stays empty
  Keep,      // keeps the errors for the test to read
};

// Files of the project besides the main file: a path and the bytes.
using ExtraFiles = std::vector<std::pair<std::string, Bytes>>;

// Test fonts of the library's tests folder by file name, added after the built-in fonts.
using TestFonts = std::vector<std::string_view>;

// `markup` evaluated as the main file at `path` of a world of the built-in fonts and `fonts` over
// `library()` (and `files`), with an engine over that world and its own sink (which holds the
// evaluation's warnings) that has `table`.
class MemoryRun {
 public:
  MemoryRun(std::string_view path, std::string markup, const Routines& table,
            EvalFailure on_failure = EvalFailure::FailTest, const ExtraFiles& files = {},
            const TestFonts& fonts = {});
  MemoryRun(const MemoryRun&) = delete;
  MemoryRun& operator=(const MemoryRun&) = delete;

  const MemoryWorld& world() const { return *m_world; }
  const Content& content() const { return m_content; }
  Engine& engine() { return m_engine; }
  const Sink& sink() const { return m_sink; }
  // The evaluation's errors, empty when it succeeded.
  const Diagnostics& eval_errors() const { return m_eval_errors; }
  // The messages of the sink's warnings, one per line.
  std::string warnings() const;

 protected:
  Content m_content;

 private:
  std::unique_ptr<MemoryWorld> m_world;
  Sink m_sink;
  Route m_route = Route::root();
  Engine m_engine;
  Diagnostics m_eval_errors;
};

}  // namespace runel::test_support

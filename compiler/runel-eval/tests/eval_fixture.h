// What the evaluator's tests share: the default library over the evaluator's entries alone, built once,
// and a world around one main source whose text the tests read back through spans.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runel/eval/memory_world.h"
#include "runel/eval/vm.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/library.h"
#include "runel/syntax/ast.h"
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

// A project around a main file at `path` (unique per test file), to which a test adds files; it
// evaluates the main file and reads back bindings, the first error and the warnings, each
// diagnostic as its message and "@ path:text" where it points.
class FileProject {
 public:
  FileProject(std::string_view path, std::string main, const Library& library = test_library());

  MemoryWorld& world() { return m_world; }
  // A fresh evaluation of the main file, with a fresh sink.
  SourceResult<Module> run();
  // The repr of the main module's binding `name`, or "error: " and the first error's message.
  std::string binding(const char* name);
  std::string error();
  std::vector<std::string> warnings() const;

 private:
  std::string text_at(DiagSpan span) const;

  const Library& m_library;
  MemoryWorld m_world;
  Sink m_sink;
};

// One code run over `code`, written as a code block of a file at `path` (unique per test file: the
// file interner is process-wide), with the bindings of `scope` beneath it.
class CodeRun {
 public:
  CodeRun(std::string_view path, std::string_view code, const Library& library = test_library(),
          Scope scope = Scope());

  Vm& vm() { return m_vm; }
  const Sink& sink() const { return m_sink; }
  // The expressions of the run, for picking spans.
  ast::Code code() const;

  // The run's value; a syntax error fails with "syntax error: " and its message.
  SourceResult<Value> eval();
  // The value's representation, or "error: " and the message of the first error.
  std::string repr();
  // Binds a value beneath the run, for values no literal makes.
  void define(std::string_view name, Value value);
  // The current value of a variable of the run.
  std::string var(std::string_view name) const;
  // The source text a diagnostic points at.
  std::string text_at(const CompilerDiagnostic& diag) const;

 private:
  Source m_source;
  Sink m_sink;
  Route m_route = Route::root();
  Context m_context;
  Engine m_engine;
  Vm m_vm;
};

// A row of a table of code runs: the code and its value's representation (or "error: " and the
// message of the first error).
struct ReprCase {
  const char* code;
  const char* expected;
};

// Runs every row as a code run in a file at `path` over `library`.
void check_reprs(std::string_view path, std::initializer_list<ReprCase> cases, const Library& library = test_library());

}  // namespace runel::test_support

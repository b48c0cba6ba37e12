/*
 * Runs snippets and small projects through the evaluator and turns the outcome into strings that
 * tests can compare. CodeRun wraps its code in a block and runs it on a VM it owns, so variables
 * can be set before the run and read after it. FileProject evaluates a main file from an in-memory
 * world and replaces its sink on every run, which means warnings() describes the latest run only.
 * Both give failures as text from the first error, and both resolve spans back to source text.
 */
#include "eval_fixture.h"

#include <utility>

#include <gtest/gtest.h>

#include "code.h"
#include "runel/eval/eval.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/scopes.h"
#include "runel/syntax/path.h"
#include "runel/test_support/worlds.h"

namespace runel::test_support {

const Library& test_library() { return eval_library(); }

SourceWorld::SourceWorld(std::string_view path, std::string text, const Library& library)
    : m_world(library, path, std::move(text)), m_source(m_world.source(m_world.main()).release_value()) {}

// Members are built in declaration order: source, sink, route and context come before the engine
// and the VM, which are made from them. Reordering the fields would hand over unbuilt objects.
CodeRun::CodeRun(std::string_view path, std::string_view code, const Library& library, Scope scope)
    : m_source(Source::new_(FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(path).release_value()}),
                            "#{" + std::string(code) + "}")),
      m_engine{m_sink, m_route, library.routines(), nullptr, nullptr, nullptr, &library},
      m_vm(m_engine, m_context, Scopes::new_(&library), m_source.root().span()) {
  m_vm.scopes.top() = std::move(scope);
  // Enters a second scope above the caller's bindings, so what is later defined through
  // scopes.top() shadows them instead of replacing them.
  m_vm.scopes.enter();
}

// Relies on the first markup expression being the code block that the constructor wrote around the
// code.
ast::Code CodeRun::code() const {
  ast::Expr block = *ast::Markup::from_untyped(m_source.root())->exprs().begin();
  return block.cast<ast::CodeBlock>()->body();
}

SourceResult<Value> CodeRun::eval() {
  // Checked before code() is called, since a broken parse may not have the block that code()
  // unwraps. The error made here is detached, so text_at answers "<no node>" for it.
  SyntaxDiagnostics syntax = m_source.root().errors_and_warnings();
  if (!syntax.errors.empty()) {
    std::string message = "syntax error: " + syntax.errors[0].message.str();
    return Err(Diagnostics{CompilerDiagnostic::error_at(Span::detached(), SharedString(message))});
  }
  auto exprs = code().exprs();
  return eval_code_run(m_vm, exprs.begin(), exprs.end());
}

std::string CodeRun::repr() {
  SourceResult<Value> result = eval();
  if (result.is_err()) return "error: " + result.error()[0].message.str();
  return result.value().repr().str();
}

void CodeRun::define(std::string_view name, Value value) { m_vm.scopes.top().define_value(name, std::move(value)); }

std::string CodeRun::var(std::string_view name) const {
  HintedResult<const Binding*> binding = m_vm.scopes.get(name);
  return binding.is_ok() ? binding.value()->value().repr().str() : "<unbound>";
}

// Looks the node number up in this run's own source, so the diagnostic must come from this run.
// Detached spans and raw ranges give "<no node>".
std::string CodeRun::text_at(const CompilerDiagnostic& diag) const {
  DiagSpanTarget target = diag.span.get();
  if (target.kind != DiagSpanTarget::Kind::Node) return "<no node>";
  std::optional<IndexRange> range = m_source.range(target.number, target.sub_range);
  if (!range) return "<no range>";
  return std::string(m_source.text().substr(range->first, range->second - range->first));
}

void check_reprs(std::string_view path, std::initializer_list<ReprCase> cases, const Library& library) {
  // Each row gets a new CodeRun, so no variable or warning carries over to the next.
  for (const ReprCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CodeRun(path, c.code, library).repr(), c.expected);
  }
}

// The library is kept by reference and must outlive the project.
FileProject::FileProject(std::string_view path, std::string main, const Library& library)
    : m_library(library), m_world(library, path, std::move(main)) {}

SourceResult<Module> FileProject::run() {
  m_sink = Sink();
  Source main = m_world.source(m_world.main()).release_value();
  TraceTarget no_target;
  return eval(m_world, m_library, no_target, m_sink, Route::root(), main);
}

// Evaluates the project anew on each call, which also resets the warnings.
std::string FileProject::binding(const char* name) {
  SourceResult<Module> module = run();
  if (module.is_err()) return "error: " + module.error()[0].message.str();
  for (const Scope::Entry& entry : module.value().scope()) {
    if (entry.first.str() == name) return entry.second.value().repr().str();
  }
  return "unbound";
}

std::string FileProject::error() {
  SourceResult<Module> module = run();
  if (module.is_ok()) return "no error";
  const CompilerDiagnostic& diag = module.error()[0];
  return diag.message.str() + " @ " + text_at(diag.span);
}

std::vector<std::string> FileProject::warnings() const {
  std::vector<std::string> out;
  for (const CompilerDiagnostic& w : m_sink.warnings()) out.push_back(w.message.str() + " @ " + text_at(w.span));
  return out;
}

std::string FileProject::text_at(DiagSpan span) const {
  DiagSpanTarget target = span.get();
  if (target.kind == DiagSpanTarget::Kind::Detached) return "<detached>";
  const FileId file = FileId::from_raw(target.file);
  const std::string path(file->path.get_with_slash());
  // Raw ranges are printed as byte offsets, as in "/csl/page.csl:0..24", without loading the file;
  // this keeps files that are not source text printable.
  if (target.kind == DiagSpanTarget::Kind::Range) {
    return path + ":" + std::to_string(target.start) + ".." + std::to_string(target.end);
  }
  Source source = m_world.source(file).release_value();
  std::optional<IndexRange> range = source.range(target.number, target.sub_range);
  if (!range) return path + ":<no range>";
  return path + ":" + std::string(source.text().substr(range->first, range->second - range->first));
}

}  // namespace runel::test_support

/*
 * Supplies compile tests with a library, in-memory worlds and readable results. The library is the
 * default one plus four functions that a test document calls to observe the page count, fail at a
 * chosen count, or report a delayed error. A test passes its markup through project, compiles the
 * world, and flattens the pages with runs_of into positioned text runs; span_of finds the source
 * span to compare a diagnostic with.
 */
#include "compile_fixture.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "runel/compiler/library.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/record.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_item.h"
#include "runel/test_support/worlds.h"

namespace runel::compile_test {

namespace {

// Zero stands for a count the introspector does not have, so fail-at(0) fails in exactly that
// state or on a count of zero.
int64_t pages_known(const Introspector& introspector) {
  std::optional<NonZero<uint64_t>> pages = introspector.pages();
  return pages ? static_cast<int64_t>(pages->get()) : 0;
}

// Reads the introspector directly, without recording the question, and warns with the count it
// saw.
SourceResult<Value> pages_seen(Engine& engine, Context&, Args& args) {
  int64_t pages = pages_known(introspector_of(engine));
  engine.sink.warn(CompilerDiagnostic::warning_at(args.span(), SharedString("saw " + std::to_string(pages) + " pages")));
  return Value(pages);
}

// The page count as a recorded question, so that a document that never settles has a record to
// blame.
struct PageCountIntrospection {
  using Output = int64_t;
  static constexpr std::string_view kName = "PageCountIntrospection";
  // One name for the one member that fields() ties, in the same order.
  static constexpr std::array<std::string_view, 1> kFieldNames{"span"};

  Span span;

  // The tuple holds a reference to span, so it must not outlive this object.
  auto fields() const { return std::tie(span); }
  Output introspect(Engine&, const Introspector& introspector) const { return pages_known(introspector); }
  // The warning sits at the call's span, and its hint lists the counts observed.
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const {
    return CompilerDiagnostic::warning_at(span, SharedString("page count did not stabilize"))
        .and_hint(format_observations("page counts", observations, [](int64_t n) { return std::to_string(n); }));
  }
};

SourceResult<Value> moving(Engine& engine, Context&, Args& args) {
  return Value(record_introspection(engine, PageCountIntrospection{args.span()}));
}

// The argument is read first, so a missing or mistyped n fails whatever the count. With n = 2, a
// count of 1 gives an empty value and a count of 2 gives the error, which lets a test place a
// failure at one state of the layout.
SourceResult<Value> fail_at(Engine& engine, Context&, Args& args) {
  int64_t n = RUNEL_TRY(args.expect_positional<int64_t>("n"));
  if (pages_known(introspector_of(engine)) != n) return Value();
  return Err(Diagnostics{CompilerDiagnostic::error_at(args.span(), SharedString("failed at " + std::to_string(n) + " pages"))});
}

// The error goes to the sink while the call itself succeeds, so evaluation continues past it.
SourceResult<Value> delay_error(Engine& engine, Context&, Args& args) {
  engine.sink.delayed_error(CompilerDiagnostic::error_at(args.span(), SharedString("delayed")));
  return Value();
}

std::vector<NativeParamInfo> no_params() { return {}; }
CastInfo any_returns() { return CastInfo::any(); }

// The name doubles as the title, and all these functions share an empty parameter list and an
// unrestricted return type.
constexpr NativeFuncData native(NativeFuncData::Entry entry, std::string_view name, std::string_view ident) {
  return NativeFuncData{
      .function = entry,
      .name = name,
      .title = name,
      .docs = {},
      .keywords = {},
      .file = "test",
      .ident = ident,
      .params = Lazy<std::vector<NativeParamInfo>>(no_params),
      .returns = Lazy<CastInfo>(any_returns),
  };
}

const NativeFuncData kPagesSeen = native(pages_seen, "pages-seen", "pages_seen");
const NativeFuncData kMoving = native(moving, "moving", "moving");
const NativeFuncData kFailAt = native(fail_at, "fail-at", "fail_at");
const NativeFuncData kDelayError = native(delay_error, "delay-error", "delay_error");

// The functions are added to a separate global scope, which is then moved into a new module; math,
// routines, styles and features carry over from the default library.
Library build_test_library() {
  Library base = default_library();
  Scope global = base.global().scope();
  for (const NativeFuncData* data : {&kPagesSeen, &kMoving, &kFailAt, &kDelayError}) global.define_func_with_data(*data);
  return Library(Module::new_(SharedString("global"), std::move(global)), base.math(), base.routines(),
                 base.default_styles(), base.features());
}

// Item positions are relative to their own frame, so offsets add up on the way down: a group at
// (10, 20) holding text at (3, 4) yields a run at (13, 24).
void collect(std::vector<TextRun>& out, size_t page, const Frame& frame, Point offset) {
  for (const auto& [pos, item] : frame.items()) {
    Point at(offset.x + pos.x, offset.y + pos.y);
    if (const GroupItem* group = item.as_group()) {
      collect(out, page, group->frame, at);
      continue;
    }
    // Items that are neither groups nor text leave no trace in the result.
    if (item.kind() != FrameItem::Kind::Text) continue;
    const TextItem& text = *item.as_text();
    const FontInfo& info = text.font.font().info();
    out.push_back(TextRun{page, at.x.to_pt(), at.y.to_pt(), info.family, info.variant.weight.value, text.size.to_pt(),
                      text.text.str()});
  }
}

}  // namespace

// Built on first use and shared by later callers, so the reference stays valid between tests.
const Library& test_library() {
  static const Library library = build_test_library();
  return library;
}

std::unique_ptr<MemoryWorld> project(std::string_view path, std::string text, const Library& library) {
  return test_support::font_world(path, std::move(text), library);
}

// Checks a node before its children, so the outermost match wins, and among siblings the earliest.
// The whole text of a node must be equal; a mere part of a leaf gives nullopt.
std::optional<Span> span_of(const SyntaxNode& node, std::string_view text) {
  if (node.full_text() == text) return node.span();
  for (const SyntaxNode& child : node.children()) {
    if (std::optional<Span> found = span_of(child, text)) return found;
  }
  return std::nullopt;
}

// Page numbers start at 1. Within a page, runs follow the order of frame items, which need not be
// the order of their positions.
std::vector<TextRun> runs_of(const PagedDocument& document) {
  std::vector<TextRun> out;
  for (size_t i = 0; i < document.pages.size(); i++) collect(out, i + 1, document.pages[i].frame, Point());
  return out;
}

}  // namespace runel::compile_test

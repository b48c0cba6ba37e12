// Markup into content: the nodes of markup, the sequence a run builds, labels, and the rules that
// style the rest of a run.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/memo/eviction.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/path.h"
#include "runel/test_support/worlds.h"
#include "runel/utils/hash.h"

namespace runel {
namespace markup_test {

// Builds the small library that `evaluate` uses: its global scope holds the strong and heading
// elements and one label value, and its math scope is empty. The static pointer is filled on the
// first call and never deleted, so the returned reference stays valid for the whole test run.
const Library& library() {
  static const Library* const lib = [] {
    Scope global = Scope::deduplicating();
    define_element(global, StrongElem::vtable());
    define_element(global, HeadingElem::vtable());
    // The name contains a space, so warnings print this label as `label("a b")` instead of in
    // angle brackets. Markup reaches it through the expression `#oddlabel`, which tests a label
    // that arrives as a value and not as a label node.
    global.define_value("oddlabel", Value(Label::from_name("a b")));
    return new Library(Module::new_(SharedString("global"), std::move(global)),
                       Module::new_(SharedString("math"), Scope()), test_support::eval_only_routines());
  }();
  return *lib;
}

// A source evaluated as a file, so that its nodes carry spans of their own.
struct Evaluated {
  // The source is kept beside the result because `text_at` resolves spans through it after the
  // evaluation is over.
  Source source;
  SourceResult<Module> module;
  Sink sink;

  // Holds only for a module that evaluated without error; tests that read the content assert
  // `is_ok` first, and `repr_of` checks it before calling `repr`.
  const Content& content() const { return module.value().content(); }
  std::string repr() const { return Value(content()).repr().str(); }
  // Gives the first diagnostic alone, so a test that cares about their number has to check the
  // size of the error itself.
  std::string error() const { return module.is_err() ? module.error()[0].message.str() : "no error"; }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const CompilerDiagnostic& warning : sink.warnings()) out.push_back(warning.message.str());
    return out;
  }
};

// The world lives only for this call, while the source, the module and the sink leave in the
// returned value. The empty error is a placeholder that lets the struct be built before `eval`
// runs; the source and sink handed to `eval` are the members themselves, so warnings end up beside
// the module they belong to.
Evaluated evaluate(std::string_view text) {
  MemoryWorld world(library(), "markup.rnl", std::string(text));
  Evaluated out{world.source(world.main()).release_value(), Err(Diagnostics()), Sink()};
  TraceTarget no_target;
  out.module = eval(world, library(), no_target, out.sink, Route::root(), out.source);
  return out;
}

// A failure becomes text with an `error: ` prefix, so one table of expected strings can hold both
// contents and errors, as the scope test does.
std::string repr_of(std::string_view text) {
  Evaluated e = evaluate(text);
  return e.module.is_ok() ? e.repr() : "error: " + e.error();
}

TEST(Markup, EachNodeBuildsItsElement) {
  struct Case {
    const char* text;
    const char* repr;
  };
  // A body with one item appears as that item, several appear as a sequence, and none as `[]`. The
  // C++ escapes hide the real input: `a\\\nb` is a backslash before a line feed, which gives a
  // line break and then a space. `@intro` evaluates although no such label exists, so evaluation
  // does not look the target up.
  const Case cases[] = {
      {"", "[]"},
      {"*a*", "strong(body: [a])"},
      {"_a_", "emph(body: [a])"},
      {"Hello *World*", "sequence([Hello], [ ], strong(body: [World]))"},
      {"a\\\nb", "sequence([a], linebreak(), [ ], [b])"},
      {"a\n\nb", "sequence([a], parbreak(), [b])"},
      {"'a", "sequence(smartquote(double: false), [a])"},
      {"\"b", "sequence(smartquote(double: true), [b])"},
      {"\\# --", "sequence([#], [ ], [–])"},
      {"`x`", "raw(text: \"x\", block: false)"},
      {"```rs\nfn a\nb\n```", "raw(text: \"fn a\\nb\", block: true, lang: \"rs\")"},
      {"https://a.org", "link(dest: \"https://a.org\", body: [https://a.org])"},
      {"@intro", "ref(target: <intro>)"},
      {"@intro[Part]", "ref(target: <intro>, supplement: [Part])"},
      {"== Title", "heading(depth: 2, body: [Title])"},
      {"- a", "item(body: [a])"},
      {"+ a", "item(body: [a])"},
      {"3. a", "item(number: 3, body: [a])"},
      {"/ Term: text", "item(term: [Term], description: [text])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr_of(c.text), c.repr);
  }
}

TEST(Markup, ValuesAreDisplayedAsContent) {
  struct Case {
    const char* text;
    const char* repr;
  };
  // Numbers and strings become plain text and `none` becomes empty content, while the array is
  // shown as its code in a raw element with the language `rnlc`.
  const Case cases[] = {
      {"#1", "[1]"},
      {"#\"s\"", "[s]"},
      {"#1.5", "[1.5]"},
      {"#none", "[]"},
      {"#(1, 2)", "raw(text: \"(1, 2)\", block: false, lang: \"rnlc\")"},
      // The line feed after a statement is no space; the binding shows as the empty content.
      {"#let x = 1\nA #x", "sequence([], [A], [ ], [1])"},
      {"#let who = \"World\"\nHello #strong(who)\n", "sequence([], [Hello], [ ], strong(body: [World]), [ ])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr_of(c.text), c.repr);
  }
}

// The text of the node at a span of the evaluated file.
std::string text_at(const Evaluated& e, Span span) {
  // A span that belongs to no node of this source gives a marker text, so a wrong span shows up as
  // a failed comparison and the empty optional is never read.
  std::optional<LinkedNode> node = e.source.find(span);
  return node ? node->get().full_text().str() : "(no node)";
}

// Diagnostics carry their own span type; its raw word is turned back into a `Span` so that both
// kinds share one lookup.
std::string text_at(const Evaluated& e, DiagSpan span) { return text_at(e, Span::from_raw(span.span_word())); }

// The content must be a sequence. A body of one item is not wrapped in one, so callers either know
// that there are several items or test for `SequenceElem` first.
const std::vector<Content>& children(const Content& content) { return unpack<SequenceElem>(content).children; }

// Highlighting and diagnostics point into the block line by line.
TEST(Markup, RawTextKeepsTheSpanOfEachLine) {
  // Both lines and the closing fence are indented by two spaces. That common indent is missing
  // from the text and from the spans: the first line is `fn a`, not `  fn a`, and the fences add
  // no lines of their own.
  Evaluated e = evaluate("```rs\n  fn a\n  b\n  ```");
  ASSERT_TRUE(e.module.is_ok()) << e.error();
  ASSERT_TRUE(e.content().is<RawElem>());
  const RawContent& text = unpack<RawElem>(e.content()).text;
  ASSERT_EQ(text.kind(), RawContent::Kind::Lines);
  ASSERT_EQ(text.as_lines().size(), 2u);
  EXPECT_EQ(text.as_lines()[0].text.view(), "fn a");
  EXPECT_EQ(text_at(e, text.as_lines()[0].span), "fn a");
  EXPECT_EQ(text_at(e, text.as_lines()[1].span), "b");
}

TEST(Markup, ContentGetsTheSpanOfItsExpression) {
  Evaluated e = evaluate("a #1 *b*");
  ASSERT_TRUE(e.module.is_ok()) << e.error();
  const std::vector<Content>& items = children(e.content());
  // The five items are `a`, a space, `1`, a space and `*b*`, so the expressions sit at the even
  // indices. The span of `#1` covers `1` without the hash sign.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(text_at(e, items[0].span()), "a");
  EXPECT_EQ(text_at(e, items[2].span()), "1");
  EXPECT_EQ(text_at(e, items[4].span()), "*b*");
}

TEST(Markup, ALabelAttachesToTheContentBeforeIt) {
  struct Case {
    const char* text;
    const char* labelled;  // the text of the labelled item, null when no item carries a label
    const char* label;
    std::vector<std::string> warnings;
  };
  // A label looks backwards only, and a second one replaces the first: `*a* <x> <y>` ends up with
  // `y` and one warning.
  const Case cases[] = {
      {"*a*<x>", "*a*", "x", {}},
      // Spaces and paragraph breaks are passed over.
      {"*a* <x>", "*a*", "x", {}},
      {"*a*\n\n<x>", "*a*", "x", {}},
      {"*a* <x> <y>", "*a*", "y", {"content labelled multiple times"}},
      {"<x> text", nullptr, nullptr, {"label `<x>` is not attached to anything"}},
      // A content block is a run of its own.
      {"*a* #[<x>]", nullptr, nullptr, {"label `<x>` is not attached to anything"}},
      {"#oddlabel", nullptr, nullptr, {"label `label(\"a b\")` is not attached to anything"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Evaluated e = evaluate(c.text);
    ASSERT_TRUE(e.module.is_ok()) << e.error();
    EXPECT_EQ(e.warnings(), c.warnings);
    const Content* found = nullptr;
    const Content& content = e.content();
    // A single item is put into a list of its own so that the loop below handles both shapes.
    // `found` points into this vector, which therefore has to live until the last check of the
    // case.
    std::vector<Content> items = content.is<SequenceElem>() ? children(content) : std::vector<Content>{content};
    for (const Content& item : items) {
      if (item.header().label) found = &item;
    }
    if (!c.labelled) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    // Labelling leaves the span alone: it still covers `*a*`, not the label after it.
    EXPECT_EQ(text_at(e, found->span()), c.labelled);
    EXPECT_EQ(found->header().label, Label::from_name(c.label));
  }
}

TEST(Markup, LabelWarningsArePlaced) {
  Evaluated twice = evaluate("*a* <x> <y>");
  ASSERT_EQ(twice.sink.warnings().size(), 1u);
  const CompilerDiagnostic& warning = twice.sink.warnings()[0];
  EXPECT_EQ(warning.severity, Severity::Warning);
  // A repeated label is reported at the content that carries it, whereas a label with nothing to
  // attach to is reported at the label itself, as the second half checks.
  EXPECT_EQ(text_at(twice, warning.span), "*a*");
  ASSERT_EQ(warning.hints.size(), 1u);
  EXPECT_EQ(warning.hints[0].text.view(), "only the last label is used, the rest are ignored");

  Evaluated alone = evaluate("#[<x> a]");
  ASSERT_EQ(alone.sink.warnings().size(), 1u);
  EXPECT_EQ(text_at(alone, alone.sink.warnings()[0].span), "<x>");
}

TEST(Markup, BodiesShareTheScopeAndBlocksOpenOne) {
  struct Case {
    const char* text;
    const char* repr;
  };
  // The bodies of strong, emph, headings and items are evaluated in the surrounding scope, so a
  // binding made inside is visible after them. The square brackets of a content block open a new
  // scope, and there the same binding is unknown afterwards.
  const Case cases[] = {
      {"*#let x = 1;* #x", "sequence(strong(body: []), [ ], [1])"},
      {"_#let x = 2;_#x", "sequence(emph(body: []), [2])"},
      {"= #let x = 3\n#x", "sequence(heading(depth: 1, body: []), [ ], [3])"},
      {"- #let x = 4\n#x", "sequence(item(body: []), [ ], [4])"},
      {"#[#let x = 5]#x", "error: unknown variable: x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr_of(c.text), c.repr);
  }
}

TEST(Markup, TheFirstErrorEndsTheRun) {
  struct Case {
    const char* text;
    const char* error;
    const char* at;
  };
  // Declared before the table because two of its fields point into this string through `c_str()`.
  const std::string long_url = "https://" + std::string(8000, 'a');
  const Case cases[] = {
      {"*a #nope*", "unknown variable: nope", "nope"},
      {"/ #nope: b", "unknown variable: nope", "nope"},
      {"@x[#nope]", "unknown variable: nope", "nope"},
      {long_url.c_str(), "URL is too long", long_url.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Evaluated e = evaluate(c.text);
    ASSERT_TRUE(e.module.is_err());
    // Exactly one diagnostic is expected: evaluation stops at the first error, even when it lies
    // inside a nested body, a term or a supplement.
    ASSERT_EQ(e.module.error().size(), 1u);
    EXPECT_EQ(e.error(), c.error);
    EXPECT_EQ(text_at(e, e.module.error()[0].span), c.at);
  }
}

TEST(Markup, ARuleStylesTheRestOfItsRun) {
  struct Case {
    const char* text;
    const char* repr;
  };
  // A rule takes everything after it in its run as its child, and what came before stays outside:
  // in the first case the empty content of the binding precedes the styled element. A rule with
  // nothing after it still gives a styled element around `[]`. In the third case the run ends with
  // the block, so `c` is unstyled.
  const Case cases[] = {
      {"#let who = \"World\"\n#set strong(delta: 200)\nHello #strong(who)\n",
       "sequence(\n  [],\n  styled(child: sequence([Hello], [ ], strong(body: [World]), [ ]), ..),\n)"},
      {"#set strong(delta: 1)\n", "styled(child: [], ..)"},
      {"a #[#set strong(delta: 1)\nb] c", "sequence([a], [ ], styled(child: [b], ..), [ ], [c])"},
      // A recipe without a selector applies at once, one with a selector waits as a style.
      {"a\n#show: strong\nb c", "sequence([a], [ ], strong(body: [b c]))"},
      {"#show heading: strong\n= A", "styled(child: heading(depth: 1, body: [A]), ..)"},
      {"#show: strong\n#show: heading\nb", "strong(body: heading(body: [b]))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr_of(c.text), c.repr);
  }
  // Directly nested rules give one list, the outer rule's entries first.
  Evaluated nested = evaluate("#set strong(delta: 1)\n#show heading: strong\n= A");
  ASSERT_TRUE(nested.module.is_ok()) << nested.error();
  ASSERT_TRUE(nested.content().is<StyledElem>());
  std::span<const HashedStyle> entries = unpack<StyledElem>(nested.content()).styles.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].style().kind(), Style::Kind::Property);
  EXPECT_EQ(entries[1].style().kind(), Style::Kind::Recipe);
  // A label right after a rule starts the rule's own run, which holds nothing yet.
  Evaluated e = evaluate("*a*\n#set strong(delta: 1)\n<x>");
  // The strong text before the rule is in the same file but not in the run that the rule begins,
  // so the label cannot reach back to it.
  EXPECT_EQ(e.warnings(), std::vector<std::string>{"label `<x>` is not attached to anything"});
}

TEST(Markup, ManyRulesNeedNoDeepStack) {
  // Each rule styles all that follows, so handling every one by a nested call would go 100000
  // levels deep.
  constexpr size_t kRules = 100000;
  std::string text;
  for (size_t i = 0; i < kRules; ++i) text += "#set strong(delta: 1)\n";
  text += "end";
  Evaluated e = evaluate(text);
  ASSERT_TRUE(e.module.is_ok()) << e.error();
  // Nested rules merge into one list around the rest.
  ASSERT_TRUE(e.content().is<StyledElem>());
  const StyledElem& styled = unpack<StyledElem>(e.content());
  // Equal rules are not merged into one: each of the 100000 adds its own entry to the single list.
  EXPECT_EQ(styled.styles.size(), kRules);
  EXPECT_EQ(Value(styled.child).repr().str(), "[end]");
}


// A body of one item is that item's content, built without a list when nothing is kept. An
// evaluation that keeps contents for the next one takes the general path: both must give the same
// contents with the same spans and the same warnings, also where a jump leaves a loop's body.
TEST(Markup, ABodyOfOneItemGivesWhatALongerBodyWould) {
  // `*<lab>*` gives a label with nothing before it in its body, which makes a warning for both
  // evaluations to agree on. In the last two cases `break` and `continue` leave the loop from
  // within a nested body, with contents only partly built.
  const char* const cases[] = {
      "*one*",
      "_two words_ and *three*",
      "= Head <h>",
      "- item\n+ num\n/ Term: desc",
      "*@ref* and *@ref[the *sup*]*",
      "*<lab>*",
      "*_deep_*",
      "#[*a*]",
      "#for x in (1, 2, 3) [*#x*]",
      "#for x in (1, 2, 3) [*#if x == 2 { break }*]",
      "#for x in (1, 2) [_#[*#continue*]_ after]",
  };
  auto hash_of = [](const Content& content) {
    StableHasher h;
    content.hash(h);
    return h.finish128();
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // Starts every case with empty caches, so that the first evaluation below is one that keeps
    // nothing.
    memo::evict(0);
    MemoryWorld world(test_support::test_library(), "/one-item.rnl", text);
    Source source = world.source(world.main()).release_value();
    TraceTarget no_target;
    Sink cold_sink;
    SourceResult<Module> cold = eval(world, test_support::test_library(), no_target, cold_sink, Route::root(), source);
    memo::Dropped modules;
    // Only the cached results of `eval` are dropped. Without this the second call could return the
    // first module again and the comparison would show nothing; emptying everything instead would
    // make it another first evaluation.
    memo::evict_named_into("eval", 0, modules);
    Sink kept_sink;
    // Both evaluations read the same `source`, so their nodes have the same spans and any
    // difference comes from the path taken.
    SourceResult<Module> kept = eval(world, test_support::test_library(), no_target, kept_sink, Route::root(), source);
    ASSERT_TRUE(cold.is_ok());
    ASSERT_TRUE(kept.is_ok());
    EXPECT_TRUE(cold.value().content() == kept.value().content());
    EXPECT_EQ(hash_of(cold.value().content()), hash_of(kept.value().content()));
    EXPECT_EQ(Value(cold.value().content()).repr().str(), Value(kept.value().content()).repr().str());
    // Compares the number of warnings only, not their messages or places.
    EXPECT_EQ(cold_sink.warnings().size(), kept_sink.warnings().size());
  }
  // Leaves no entries of this test behind for those that run after it in the same process.
  memo::evict(0);
}

}  // namespace markup_test
}  // namespace runel

// Markup evaluated again after an edit: what the edit left alone gives back the content made
// before, and the result is the one an evaluation that kept nothing gives.
#include "markup_reuse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/reference.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/cache_counts.h"
#include "runel/test_support/worlds.h"
#include "runel/utils/hash.h"

namespace runel {
namespace markup_reuse_test {

Content eval_content(const World& world, const Source& source) {
  Sink sink;
  Route route = Route::root();
  TraceTarget no_target;
  SourceResult<Module> module = eval(world, test_support::test_library(), no_target, sink, route, source);
  EXPECT_TRUE(module.is_ok());
  return module.is_ok() ? module.value().content() : Content();
}

// A main file's first evaluation keeps nothing: the unedited source is evaluated twice, its cached
// module dropped in between, so that the second keeps what the edit after it finds.
Content eval_kept(const World& world, const Source& source) {
  (void)eval_content(world, source);
  memo::Dropped modules;
  memo::evict_named_into("eval", 0, modules);
  return eval_content(world, source);
}

u128 hash_of(const Content& content) {
  StableHasher h;
  content.hash(h);
  return h.finish128();
}

// The strong children of the document's top level, in order.
std::vector<Content> strongs(const Content& document) {
  std::vector<Content> out;
  for (const Content& child : unpack<SequenceElem>(document).children) {
    if (child.is<StrongElem>()) out.push_back(child);
  }
  return out;
}

TEST(MarkupReuse, AnEditEvaluatesAsIfNothingWereKept) {
  const std::string text =
      "Plain *bold words* and _some emph_ text, *a #box[x] b*.\n\nSecond *par*.\n\n= Head one <h>\n"
      "- an item\n+ a number\n/ Term: its text\n\nSee @h and @h[the *head*].\n\n#let foo = [F]\n"
      "$ foo + x_1^2 / 3 $ <e> and $sqrt(foo)$.";
  struct Case {
    const char* replaced;
    const char* with;
  };
  const Case cases[] = {
      {"bold", "bolt"},   {"some", "same"}, {"Plain", "Plan"},     {"words", "wor ds"},
      {"#box[x]", "c"},   {"a ", "#box[y] "}, {"par", "p _a_ r"}, {"Second", "#let t = 1;"},
      {"one", "two"},     {"= Head", "== Head"}, {"<h>", "<g>"},  {"an item", "an *item*"},
      {"+ a", "7. a"},    {"Term", "Word"},      {"@h and", "@g and"}, {"the", "a"},
      {"[F]", "[G]"},     {"= [F]", "= $F$"}, {"+ x", "- x"}, {"^2", "^foo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    memo::evict(0);
    MemoryWorld world(test_support::test_library(), "/markup-reuse.rnl", text);
    Source source = world.source(world.main()).release_value();
    Content before = eval_kept(world, source);
    const size_t at = text.find(c.replaced);
    source.edit({at, at + std::strlen(c.replaced)}, c.with);
    Content reused = eval_content(world, source);
    markup_reuse::next_generation();
    markup_reuse::next_generation();
    memo::evict(0);
    Content fresh = eval_content(world, source);
    EXPECT_TRUE(reused == fresh);
    EXPECT_EQ(hash_of(reused), hash_of(fresh));
  }
}

// Long stretches of plain markup come back run by run: an edit inside a run, one that adds or
// drops children and so moves later runs, a label after a kept child, a strong whose code names a
// value that changed, and an equation in a run whose name stands for another value all evaluate
// as an evaluation that kept nothing, as do the runs around them.
TEST(MarkupReuse, RunsOfPlainMarkupEvaluateAsIfNothingWereKept) {
  // The label after the box labels it from the run after it.
  std::string text = "#let x = [A]\n#let foo = [F]\n\n#box[x] <boxed>\n\n";
  for (int par = 0; par < 6; par++) {
    const std::string n = std::to_string(par);
    text += "= Part " + n + " <part" + n + ">\n\n";
    text += "$ foo + " + n + " $ <eq" + n + "> see @part" + n + " and @eq" + n + ".\n\n";
    for (int word = 0; word < 24; word++) {
      text += word % 7 == 3 ? "*strong " + std::to_string(word) + "* " : "word" + std::to_string(par * 100 + word) + " ";
    }
    text += "_emph_ *code #x here* - item\n\n";
  }
  struct Case {
    const char* replaced;
    const char* with;
  };
  const Case cases[] = {
      {"word105", "ward105"},         {"word111 ", "word111 more words "}, {"word204 ", ""},
      {"word311", "word311 <lab>"},   {"[A]", "[B]"},                      {"*strong 3*", "*strong #x*"},
      {"= Part 4", "== Part 4"},      {"_emph_", "_emph #(x)_"},             {"word500", "#let x = [C];"},
      {"<part2>", "<other>"},         {"@part3 ", "@part2 "},              {"$ foo + 1 $", "$ foo + 11 $"},
      {"[F]", "[G]"},                 {"word409", "#let foo = $y$;"},   {"word212 ", "word212 <twice> "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    memo::evict(0);
    MemoryWorld world(test_support::test_library(), "/markup-reuse-runs.rnl", text);
    Source source = world.source(world.main()).release_value();
    Content before = eval_kept(world, source);
    const size_t at = text.find(c.replaced);
    ASSERT_NE(at, std::string::npos);
    source.edit({at, at + std::strlen(c.replaced)}, c.with);
    Content reused = eval_content(world, source);
    // And once more, on the runs the edit kept.
    Content again = eval_content(world, source);
    memo::evict(0);
    Content fresh = eval_content(world, source);
    EXPECT_TRUE(reused == fresh);
    EXPECT_EQ(hash_of(reused), hash_of(fresh));
    EXPECT_EQ(plain_text(reused).str(), plain_text(fresh).str());
    EXPECT_EQ(hash_of(again), hash_of(fresh));
  }
}

// Edits in a row that drop or add many runs at once: the runs after them still come back as the
// boxes made before, though only the evaluation before last took them, and each evaluation gives
// what one that keeps nothing gives.
TEST(MarkupReuse, RunsAfterManyDroppedOrAddedOnesComeBack) {
  // Sixty paragraphs of ten strong words, about 21 children each: a run holds two or so.
  auto paragraph = [](const std::string& stem) {
    std::string text;
    for (int word = 0; word < 10; word++) text += "*" + stem + std::to_string(word) + "* w ";
    return text + "\n\n";
  };
  std::string text;
  for (int par = 0; par < 60; par++) text += paragraph("s" + std::to_string(par) + "x");
  std::string added;
  for (int par = 0; par < 20; par++) added += paragraph("n" + std::to_string(par) + "x");
  memo::evict(0);
  MemoryWorld world(test_support::test_library(), "/markup-reuse-many.rnl", text);
  Source source = world.source(world.main()).release_value();
  const std::vector<Content> kept = strongs(eval_kept(world, source));
  ASSERT_EQ(kept.size(), 600u);
  struct Case {
    const char* from;
    const char* to;  // the end of the replaced text; null for `from` alone
    std::string with;
    // Where the strongs of paragraph 40 are now.
    size_t forty_at;
  };
  const Case cases[] = {
      {"*s0x0*", nullptr, "*s0y0*", 400},
      {"*s59x9*", nullptr, "*s59y9*", 400},
      // Twenty paragraphs, some twenty runs, dropped.
      {"*s10x0*", "*s30x0*", "", 200},
      // And twenty new ones in their place.
      {"*s30x0*", nullptr, added + "*s30x0*", 400},
      {"*s59x8*", nullptr, "*s59x8* *more*", 400},
  };
  Sink sink;
  Route route = Route::root();
  TraceTarget no_target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string now(source.text());
    const size_t at = now.find(c.from);
    ASSERT_NE(at, std::string::npos);
    const size_t end = c.to != nullptr ? now.find(c.to) : at + std::strlen(c.from);
    source.edit({at, end}, c.with);
    const Content reused = eval_content(world, source);
    SourceResult<Module> fresh = eval_uncached(world, test_support::test_library(), no_target, sink, route, source);
    ASSERT_TRUE(fresh.is_ok());
    EXPECT_TRUE(reused == fresh.value().content());
    EXPECT_EQ(hash_of(reused), hash_of(fresh.value().content()));
    const std::vector<Content> after = strongs(reused);
    ASSERT_GE(after.size(), c.forty_at + 100);
    // Paragraphs 40 to 49: ten paragraphs or more away from each edit, past the runs it touched
    // and those cut anew until the cut meets the old one again.
    for (size_t i = 0; i < 100; i++) EXPECT_TRUE(after[c.forty_at + i].ptr_eq(kept[400 + i])) << i;
  }
}

// An evaluated string's words carry the span of the call: the same span with another text is
// evaluated anew.
TEST(MarkupReuse, OneSpanWithAnotherTextIsEvaluatedAgain) {
  MemoryWorld world(test_support::test_library(), "/markup-reuse-string.rnl",
                    "#import \"/markup-reuse-word.rnl\": w\n#eval(w + \"!\", mode: \"markup\")");
  Source source = world.source(world.main()).release_value();
  world.add_source("/markup-reuse-word.rnl", "#let w = \"one\"");
  Content one = eval_content(world, source);
  world.add_source("/markup-reuse-word.rnl", "#let w = \"two\"");
  Content two = eval_content(world, source);
  EXPECT_EQ(plain_text(one).str(), "one!");
  EXPECT_EQ(plain_text(two).str(), "two!");
}

TEST(MarkupReuse, PlainStrongTextIsKeptAndStrongWithCodeIsNot) {
  const std::string text = "Plain *bold words* and *a #box[x] b*.";
  MemoryWorld world(test_support::test_library(), "/markup-reuse-kept.rnl", text);
  Source source = world.source(world.main()).release_value();
  std::vector<Content> before = strongs(eval_kept(world, source));
  source.edit({0, 5}, "Plan");
  std::vector<Content> after = strongs(eval_content(world, source));
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(after[0].ptr_eq(before[0]));
  EXPECT_FALSE(after[1].ptr_eq(before[1]));
  EXPECT_TRUE(after[1] == before[1]);
}

// A kept node comes back as the same box, or as a copy of it when a label follows, with its
// fields' hash already made; a reference with a supplement is evaluated again.
TEST(MarkupReuse, HeadingsItemsAndBareReferencesAreKept) {
  const std::string text = "Intro.\n\n= Head <h>\n- item\n+ number\n/ Term: text\n\n@h, @h[sup] end.";
  MemoryWorld world(test_support::test_library(), "/markup-reuse-nodes.rnl", text);
  Source source = world.source(world.main()).release_value();
  const Content before = eval_kept(world, source);
  source.edit({0, 5}, "Outro");
  const Content after = eval_content(world, source);
  const std::vector<Content>& old_items = unpack<SequenceElem>(before).children;
  const std::vector<Content>& new_items = unpack<SequenceElem>(after).children;
  ASSERT_EQ(old_items.size(), new_items.size());
  size_t refs = 0;
  for (size_t i = 0; i < new_items.size(); ++i) {
    const Content& item = new_items[i];
    SCOPED_TRACE(item.debug());
    if (item.is<HeadingElem>()) {
      EXPECT_NE(item.header().hash.load(), 0u);
      EXPECT_TRUE(item.ptr_eq(old_items[i]));
    }
    if (item.is<ListItem>() || item.is<EnumItem>() || item.is<TermItem>()) {
      EXPECT_TRUE(item.ptr_eq(old_items[i]));
    }
    if (item.is<RefElem>()) {
      EXPECT_EQ(item.ptr_eq(old_items[i]), refs++ == 0);
    }
  }
  EXPECT_EQ(refs, 2u);
}

// One edit of a document with an equation: what it replaces, with what, and whether the equation
// comes back as the box of last time.
struct EquationEdit {
  const char* replaced;
  const char* with;
  bool kept;
};

Content first_equation(const Content& document) {
  for (const Content& child : unpack<SequenceElem>(document).children) {
    if (child.is<EquationElem>()) return child;
  }
  return Content();
}

// The document's first equation, evaluated before the edit and after it.
std::pair<Content, Content> equations_around(const std::string& text, const char* path, const EquationEdit& edit) {
  MemoryWorld world(test_support::test_library(), path, text);
  Source source = world.source(world.main()).release_value();
  Content before = first_equation(eval_kept(world, source));
  const size_t at = text.find(edit.replaced);
  source.edit({at, at + std::strlen(edit.replaced)}, edit.with);
  return {before, first_equation(eval_content(world, source))};
}

// A labelled element comes back as the labelled box of last time while what it labels and the
// label stay; another label makes it anew.
TEST(MarkupReuse, ALabelledElementIsKeptWithItsLabel) {
  const std::string text = "Intro.\n\n$ x^2 $ <eq>\n\n= Head <h>\n";
  const EquationEdit cases[] = {{"Intro", "Outro", true}, {"<eq>", "<other>", false}};
  for (const EquationEdit& c : cases) {
    SCOPED_TRACE(c.replaced);
    auto [before, after] = equations_around(text, "/markup-reuse-labelled.rnl", c);
    ASSERT_TRUE(after.is<EquationElem>());
    ASSERT_TRUE(after.header().label.has_value());
    EXPECT_EQ(after.ptr_eq(before), c.kept);
    EXPECT_EQ(after.header().label->name().resolve().as_str(), c.kept ? "eq" : "other");
  }
}

// An equation comes back while its identifiers stand for the same values; a binding that changes
// in between makes it anew.
TEST(MarkupReuse, AnEquationIsKeptWhileItsNamesStandForTheSameValues) {
  const std::string text = "#let foo = [F]\nIntro $ foo + x^2 $ end.";
  const EquationEdit cases[] = {{"Intro", "Outro", true}, {"[F]", "[G]", false}, {"+ x", "+ foo + x", false}};
  for (const EquationEdit& c : cases) {
    SCOPED_TRACE(c.replaced);
    auto [before, after] = equations_around(text, "/markup-reuse-equation.rnl", c);
    ASSERT_TRUE(after.is<EquationElem>());
    EXPECT_EQ(after.ptr_eq(before), c.kept);
  }
}

// A call of table parts whose arguments are literals and plain content blocks comes back while
// its names stand for the same elements; a name bound to anything else, an argument naming a
// variable and an edit inside make it anew.
TEST(MarkupReuse, APlainTableCallIsKeptWhileItsNamesStandForTableParts) {
  const std::string text =
      "#let n = 2\nIntro\n#table(columns: 2, table.header[A][B], [x], [y])\n\n#table(columns: n, [p], [q])";
  struct Case {
    const char* replaced;
    const char* with;
    bool first_kept;
  };
  const Case cases[] = {
      {"Intro", "Outro", true},
      {"[x]", "[z]", false},
      {"[A]", "[*A*]", false},
      {"#let n = 2", "#let n = 2\n#let table = table.with(stroke: none)", false},
      {"#let n = 2", "#let n = 2\n#let table = grid", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with);
    MemoryWorld world(test_support::test_library(), "/markup-reuse-table.rnl", text);
    Source source = world.source(world.main()).release_value();
    auto calls = [](const Content& document) {
      std::vector<Content> out;
      for (const Content& child : unpack<SequenceElem>(document).children) {
        if (child.is<TableElem>() || child.is<GridElem>()) out.push_back(child);
      }
      return out;
    };
    const std::vector<Content> before = calls(eval_kept(world, source));
    const size_t at = text.find(c.replaced);
    source.edit({at, at + std::strlen(c.replaced)}, c.with);
    const Content reused = eval_content(world, source);
    const std::vector<Content> after = calls(reused);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].ptr_eq(before[0]), c.first_kept);
    EXPECT_FALSE(after[1].ptr_eq(before[1]));
    markup_reuse::next_generation();
    markup_reuse::next_generation();
    memo::evict(0);
    const Content fresh = eval_content(world, source);
    EXPECT_TRUE(reused == fresh);
    EXPECT_EQ(hash_of(reused), hash_of(fresh));
  }
}

// A name bound anew between two equations or table calls, within one evaluation: in place, by
// assignment, or as a new name of the top scope hiding the library's, in runs and outside them.
// The ones after it are made anew, the ones before it come back, as an evaluation that kept
// nothing gives.
TEST(MarkupReuse, ANameBoundAnewBetweenTwoUsesIsSeenByTheLaterOnes) {
  std::string text = "#let foo = [F]\n\n";
  for (int par = 0; par < 4; par++) {
    const std::string n = std::to_string(par);
    for (int word = 0; word < 20; word++) text += "word" + std::to_string(par * 100 + word) + " ";
    text += "$ alpha + foo $ and *strong " + n + "* end.\n\n$ foo + alpha $\n\n";
    text += "#table(columns: 1, table.header[H], [c" + n + "])\n\n";
  }
  struct Case {
    const char* before;
    const char* bound;
  };
  const Case cases[] = {
      {"word200", "#let alpha = [X]\n\n"},
      {"word200", "#let foo = [G]\n\n"},
      {"word100", "#{ foo = [H] }\n\n"},
      {"word300", "#let table = grid\n\n"},
      {"word300", "#let table = table.with(stroke: none)\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    memo::evict(0);
    MemoryWorld world(test_support::test_library(), "/markup-reuse-bound.rnl", text);
    Source source = world.source(world.main()).release_value();
    const Content before = eval_kept(world, source);
    const size_t at = text.find(c.before);
    ASSERT_NE(at, std::string::npos);
    source.edit({at, at}, c.bound);
    const Content reused = eval_content(world, source);
    const Content again = eval_content(world, source);
    memo::evict(0);
    const Content fresh = eval_content(world, source);
    EXPECT_TRUE(reused == fresh);
    EXPECT_EQ(hash_of(reused), hash_of(fresh));
    EXPECT_EQ(hash_of(again), hash_of(fresh));
    // The first paragraph's strong, before every edit, is the box made before.
    ASSERT_FALSE(strongs(before).empty());
    ASSERT_FALSE(strongs(reused).empty());
    EXPECT_TRUE(strongs(reused).front().ptr_eq(strongs(before).front()));
  }
}

// What a run reported when it was evaluated is reported again when it is not: a run that warned is
// evaluated every time, as are runs whose label reaches back past their start.
TEST(MarkupReuse, ARunThatWarnedWarnsOnEveryEvaluation) {
  std::string words;
  for (int word = 0; word < 30; word++) words += "word" + std::to_string(word) + " ";
  const std::string text =
      "Intro.\n\n" + words + "*b* <one> <two> " + words + "\n\n#set text(size: 10pt)\n<dangling> " + words;
  MemoryWorld world(test_support::test_library(), "/markup-reuse-warned.rnl", text);
  Source source = world.source(world.main()).release_value();
  auto warnings = [&] {
    Sink sink;
    Route route = Route::root();
    TraceTarget no_target;
    SourceResult<Module> module = eval(world, test_support::test_library(), no_target, sink, route, source);
    EXPECT_TRUE(module.is_ok());
    std::vector<std::string> out;
    for (const CompilerDiagnostic& warning : std::move(sink).warnings()) out.emplace_back(warning.message.view());
    return out;
  };
  memo::evict(0);
  const std::vector<std::string> cold = warnings();
  ASSERT_EQ(cold.size(), 2u);
  // The unedited text again, which keeps what the edits find.
  memo::Dropped modules;
  memo::evict_named_into("eval", 0, modules);
  EXPECT_EQ(warnings(), cold);
  for (const char* edit : {"Outro", "Intra"}) {
    SCOPED_TRACE(edit);
    source.edit({0, 5}, edit);
    EXPECT_EQ(warnings(), cold);
  }
  memo::evict(0);
}

// A label after a call labels the call, which no run holds: the markup after it still comes back
// as runs, each one lookup, instead of child by child.
TEST(MarkupReuse, MarkupAfterALabelledCallComesBackAsRuns) {
  std::string text = "Intro.\n\n";
  for (int block = 0; block < 20; block++) {
    text += "#box[x] <box" + std::to_string(block) + "> ";
    for (int word = 0; word < 10; word++) text += "*word" + std::to_string(word) + "* and ";
  }
  MemoryWorld world(test_support::test_library(), "/markup-reuse-after-label.rnl", text);
  Source source = world.source(world.main()).release_value();
  memo::evict(0);
  (void)eval_kept(world, source);
  source.edit({0, 5}, "Outro");
  const uint64_t before = test_support::cache_counts("markup_reuse").first;
  const Content reused = eval_content(world, source);
  const uint64_t hits = test_support::cache_counts("markup_reuse").first - before;
  // About 500 children: some 220 lookups when each label begins a run that is never kept, about
  // 70 (a label and a few runs a block) when the runs start after the labels.
  EXPECT_GT(hits, 0u);
  EXPECT_LT(hits, 100u);
  memo::evict(0);
  EXPECT_TRUE(reused == eval_content(world, source));
  EXPECT_EQ(hash_of(reused), hash_of(eval_content(world, source)));
}

size_t kept_entries() { return test_support::cache_size("markup_reuse"); }

// An evaluation with no next one keeps nothing for it, nor does a main file's first one since the
// store was emptied, for itself or its imports, whichever file was evaluated before; the next
// evaluation of the file keeps, and all give what a kept one gives.
TEST(MarkupReuse, OnlyAMainFileEvaluatedAgainKeeps) {
  memo::evict(0);
  MemoryWorld world(test_support::test_library(), "/markup-reuse-once.rnl",
                    "#import \"/markup-reuse-part.rnl\": part\nSome *bold* words.\n\n= Head <h>\n- item\n\n"
                    "See @h and $x^2$. #part");
  world.add_source("/markup-reuse-part.rnl", "#let part = [A *part* of it.]\nImported *markup* words.");
  Source source = world.source(world.main()).release_value();
  Sink sink;
  Route route = Route::root();
  TraceTarget no_target;
  SourceResult<Module> once = eval_uncached(world, test_support::test_library(), no_target, sink, route, source);
  ASSERT_TRUE(once.is_ok());
  EXPECT_EQ(kept_entries(), 0u);
  const Content first = eval_content(world, source);
  EXPECT_EQ(kept_entries(), 0u);
  MemoryWorld other(test_support::test_library(), "/markup-reuse-other.rnl", "Other *bold* words.");
  (void)eval_content(other, other.source(other.main()).release_value());
  EXPECT_EQ(kept_entries(), 0u);
  const Content kept = eval_kept(world, source);
  EXPECT_GT(kept_entries(), 0u);
  for (const Content* content : {&once.value().content(), &first}) {
    EXPECT_TRUE(*content == kept);
    EXPECT_EQ(hash_of(*content), hash_of(kept));
  }
  memo::evict(0);
  (void)eval_content(world, source);
  EXPECT_EQ(kept_entries(), 0u);
}

}  // namespace markup_reuse_test
}  // namespace runel

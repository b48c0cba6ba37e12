// One compile and export as the tools run it: its timing line, what a failure leaves, and what a
// second compile in the same process reuses.
#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile_pdf.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/kit/project_world.h"
#include "runel/layout/introspect.h"
#include "runel/layout/layout_caches.h"
#include "runel/layout/shaping.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/text/font/font.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/memo/release.h"
#include "runel/pdf/pdf.h"
#include "runel/realize/realize.h"
#include "runel/syntax/path.h"
#include "runel/test_support/cache_counts.h"

namespace runel {
namespace compile_pdf_test {

namespace fs = std::filesystem;

// A project folder of its own (file ids are process-wide, so every world gets a new main file).
class Project {
 public:
  explicit Project(const std::string& text)
      : m_name(next_name()),
        m_dir(fs::temp_directory_path() / ("runel-compile-pdf-" + std::to_string(::getpid()) + "-" + m_name)),
        m_main(FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(m_name).value()})) {
    fs::create_directories(m_dir);
    write(text);
  }
  ~Project() { fs::remove_all(m_dir); }

  // The main file on disk; the next `world()` is a new one that reads it.
  void write(const std::string& text) {
    std::ofstream(m_dir / m_name, std::ios::binary) << text;
    m_world.reset();
  }

  kit::ProjectWorld& world() {
    if (!m_world) {
      kit::ProjectWorldOptions options;
      options.installed_fonts = false;
      m_world.emplace(default_library(), m_dir, m_main, std::move(options));
    }
    return *m_world;
  }

 private:
  static std::string next_name() {
    static int count = 0;
    return "main" + std::to_string(count++) + ".rnl";
  }

  std::string m_name;
  fs::path m_dir;
  FileId m_main;
  std::optional<kit::ProjectWorld> m_world;
};

const char* const kText =
    "= Notes\n\nA first paragraph of some words, long enough to wrap once or twice on the page if "
    "the measure is narrow.\n\n== Details\n\nA second paragraph with *strong* and _emphasised_ words.\n";

std::vector<uint8_t> pdf_of(const PdfCompile& run) {
  if (!run.pdf || run.pdf->is_err()) {
    ADD_FAILURE() << "no PDF: "
                  << (run.compile.output.is_err() ? run.compile.output.error()[0].message.str() : "export failed");
    return {};
  }
  return run.pdf->value();
}

TEST(TimingLine, MillisecondsWithOneDecimalThenPages) {
  struct Case {
    double compile_ms, export_ms;
    size_t pages;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, 0, "⏱CORE compile  layout=0.0ms  pdfEmit=0.0ms  pages=0\n"},
      {12.34, 5.06, 3, "⏱CORE compile  layout=12.3ms  pdfEmit=5.1ms  pages=3\n"},
      {1234.56, 0.04, 945, "⏱CORE compile  layout=1234.6ms  pdfEmit=0.0ms  pages=945\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(timing_line(c.compile_ms, c.export_ms, c.pages), c.line);
}

TEST(CompilePdf, FailedCompileExportsNothing) {
  Project project("#assert.eq(1, 2)\n");
  PdfCompile run = compile_pdf(project.world());
  ASSERT_TRUE(run.compile.output.is_err());
  EXPECT_EQ(run.compile.output.error()[0].message.str(), "equality assertion failed: value 1 was not equal to 2");
  EXPECT_FALSE(run.pdf.has_value());
  EXPECT_EQ(run.pages, 0u);
  EXPECT_EQ(run.export_ms, 0.0);
}

TEST(CompilePdf, UnchangedTextIsNeitherEvaluatedNorLaidOutAgain) {
  Project project(kText);
  std::vector<uint8_t> first = pdf_of(compile_pdf(project.world()));
  const memo::CacheBase& eval = entry_caches().eval;
  const memo::CacheBase& page_run = layout_caches().page_run;
  uint64_t eval_misses = eval.misses(), eval_hits = eval.hits(), page_run_misses = page_run.misses();
  project.world().reset();
  std::vector<uint8_t> second = pdf_of(compile_pdf(project.world()));
  EXPECT_EQ(eval.misses(), eval_misses);
  EXPECT_GT(eval.hits(), eval_hits);
  EXPECT_EQ(page_run.misses(), page_run_misses);
  EXPECT_EQ(second, first);
}

// The files of `start`, of `end` compiled next in the same caches, of `start` again after that,
// and of `end` compiled cold.
struct EditedFiles {
  std::vector<uint8_t> before, after_edit, back, from_scratch;
};

EditedFiles edited_files(const std::string& start, const std::string& end) {
  EditedFiles files;
  Project warm(start);
  files.before = pdf_of(compile_pdf(warm.world()));
  warm.world().set_main_text(end);
  files.after_edit = pdf_of(compile_pdf(warm.world()));
  warm.world().set_main_text(start);
  files.back = pdf_of(compile_pdf(warm.world()));
  memo::evict(0);
  warm.write(end);
  files.from_scratch = pdf_of(compile_pdf(warm.world()));
  return files;
}

// A named replacement of the first `from` in a document's text.
struct Edit {
  const char* name;
  const char* from;
  const char* to;
};

// Replaces the first `from` in `text` with `to`: fails when `text` has none.
testing::AssertionResult replace_once(std::string& text, std::string_view from, std::string_view to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return testing::AssertionFailure() << "no \"" << from << "\" in the text";
  text.replace(at, from.size(), to);
  return testing::AssertionSuccess();
}

// The warm edit from `start` to `end` changes the file and gives a cold compile's, and its undo
// gives the first file back.
void expect_edit_gives_a_cold_file(const std::string& start, const std::string& end) {
  EditedFiles files = edited_files(start, end);
  ASSERT_FALSE(files.after_edit.empty());
  EXPECT_NE(files.after_edit, files.before);
  EXPECT_EQ(files.after_edit, files.from_scratch);
  EXPECT_EQ(files.back, files.before);
}

// The export keeps pages' compressed streams and fonts' subsets between compiles: every kind of
// edit, and its undoing, must still give the bytes of a cold compile.
TEST(CompilePdf, WarmEditGivesTheFileOfACold) {
  const Edit edits[] = {
      {"one letter", "some words", "Some words"},
      {"new glyphs of a font", "long enough", "long XQZ enough"},
      {"new glyphs of a second font", "*strong*", "*STRONGQ*"},
      {"fonts dropped", "with *strong* and _emphasised_ words", "with plain words"},
      {"a page added", "== Details", "#pagebreak()\n\n== Details"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::string before_text = kText, edited = kText;
    ASSERT_TRUE(replace_once(edited, edit.from, edit.to));
    // Forward and back: the undoing meets the caches the edit filled.
    for (bool undo : {false, true})
      expect_edit_gives_a_cold_file(undo ? edited : before_text, undo ? before_text : edited);
  }
}

// A page drawn again from what it gave last must still follow what the pages before it change:
// the fonts' numbers, which their first use on an earlier page decides.
TEST(CompilePdf, AnUnchangedPageAfterAnEditedOneGivesTheFileOfACold) {
  const std::string text = "First page, plain words.\n\n#pagebreak()\n\nSecond page, plain and _emphasised_ words.\n";
  const std::pair<const char*, const char*> edits[] = {
      {"First page, plain", "*First* page, plain"},
      {"First page, plain", "First page, _plain_"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(to);
    std::string edited = text;
    edited.replace(edited.find(from), std::string_view(from).size(), to);
    EditedFiles files = edited_files(text, edited);
    ASSERT_FALSE(files.after_edit.empty());
    EXPECT_EQ(files.back, files.before);
    EXPECT_EQ(files.after_edit, files.from_scratch);
  }
}

// A long flow is collected in parts, and a part whose paragraphs all held is taken whole on the
// next compile; the paragraphs' keys are kept by their content. A paragraph inside such a part
// that reads what an edit elsewhere changed (a counter, a heading's number), that now follows a
// heading, or whose own text changes beside another edit, must still come out as a cold compile
// gives it.
TEST(CompilePdf, WarmEditsInsideALongFlowGiveTheFileOfACold) {
  // Indented first lines make a paragraph's situation show: one after a heading is not indented.
  std::string text =
      "#set page(height: 12cm)\n#set par(first-line-indent: 1em)\n#set heading(numbering: \"1.\")\n"
      "#counter(\"c\").update(3)\n\n";
  for (int i = 0; i < 420; i++) {
    if (i == 150) text += "= Middle <mid>\n\n";
    if (i == 300) {
      text += "Counted #box[#context counter(\"c\").get().first()] and section #box[#context counter(heading).at(<mid>).first()] here.\n\n";
    } else {
      text += "Paragraph " + std::to_string(i) + " of plain words.\n\n";
    }
  }
  const std::pair<std::vector<std::pair<const char*, const char*>>, const char*> edits[] = {
      {{{"update(3)", "update(7)"}}, "a counter read far away"},
      {{{"Paragraph 2 of plain words.", "= Added"}}, "a heading number read far away"},
      {{{"Paragraph 5 of", "Paragraph 5 off"}, {"Paragraph 310 of", "Paragraph 310 off"}}, "two paragraphs"},
  };
  for (const auto& [changes, name] : edits) {
    SCOPED_TRACE(name);
    std::string edited = text;
    for (const auto& [from, to] : changes) {
      ASSERT_TRUE(replace_once(edited, from, to));
    }
    expect_edit_gives_a_cold_file(text, edited);
  }
}

// One page of several edited again and again while the others are drawn from their records: the
// pages after it merge their glyphs, texts and fonts into the state the edited page leaves, which
// differs from edit to edit, and draw their links as before. Every file must be a cold compile's.
TEST(CompilePdf, EditsOfOnePageAmongKeptOnesGiveTheFilesOfACold) {
  const std::string text =
      "#set heading(numbering: \"1.\")\n= Start\n\nFirst page with a link to @later and plain words.\n\n"
      "#pagebreak()\n\n"
      "Second page: MARK, then #link(\"https://a.example\")[a site].\n\n#pagebreak()\n\n"
      "Third page: Quiz words, #smallcaps(all: true)[Aa], #link(<later>)[back] and #link(\"https://c.example\")[c].\n\n"
      "#pagebreak()\n\n= Later <later>\n\nFourth page, a Zebra and #smallcaps[Ab] small capitals.\n";
  const Edit edits[] = {
      {"glyphs the later pages draw too", "MARK", "MARK Quiz Zebra"},
      {"glyphs no other page draws", "MARK", "MARK XJV"},
      {"a glyph for a second text", "MARK", "#smallcaps(all: true)[aA] MARK"},
      {"a link added", "MARK", "MARK and #link(<later>)[a jump]"},
      {"a link's target", "https://a.example", "https://b.example"},
      {"a link dropped", "#link(\"https://a.example\")[a site]", "a site"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::string edited = text;
    ASSERT_TRUE(replace_once(edited, edit.from, edit.to));
    // Back and forth, so that the later pages meet each state more than once.
    const std::string* order[] = {&text, &edited, &text, &edited, &text};
    Project project(text);
    std::vector<std::vector<uint8_t>> warm;
    for (const std::string* t : order) {
      project.world().set_main_text(*t);
      warm.push_back(pdf_of(compile_pdf(project.world())));
    }
    std::map<const std::string*, std::vector<uint8_t>> cold;
    for (const std::string* t : {&text, static_cast<const std::string*>(&edited)}) {
      memo::evict(0);
      project.write(*t);
      cold[t] = pdf_of(compile_pdf(project.world()));
    }
    ASSERT_NE(cold[&text], cold[&edited]);
    for (size_t i = 0; i < warm.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(warm[i], cold[order[i]]);
    }
  }
}

// The export records first the pages the last one recorded anew: each edit here changes a page
// other than the last edit's, and two drop or bring back pages past it, yet every warm file is a
// cold compile's.
TEST(CompilePdf, EditsMovingFromPageToPageGiveTheFilesOfACold) {
  auto page = [](const std::string& words) { return words + ", see #link(<end>)[the end].\n\n#pagebreak()\n\n"; };
  const std::string tail = "= End <end>\n\nLast page.\n";
  auto document = [&](std::vector<std::string> pages) {
    std::string text;
    for (const std::string& words : pages) text += page(words);
    return text + tail;
  };
  const std::string texts[] = {
      document({"One", "Two", "Three", "Four"}),
      document({"One", "Two", "Three", "Four XQZ"}),
      document({"One", "Two"}),
      document({"One MARK", "Two"}),
      document({"One MARK", "Two", "Three again", "Four"}),
      document({"One", "Two", "Three", "Four"}),
  };
  Project project(texts[0]);
  std::vector<std::vector<uint8_t>> warm;
  for (const std::string& text : texts) {
    project.world().set_main_text(text);
    warm.push_back(pdf_of(compile_pdf(project.world())));
  }
  for (size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(i);
    memo::evict(0);
    project.write(texts[i]);
    EXPECT_EQ(warm[i], pdf_of(compile_pdf(project.world())));
  }
}

// The pages' numbers as the page counter gave them.
std::vector<uint64_t> page_numbers(const PdfCompile& run) {
  std::vector<uint64_t> out;
  if (run.compile.output.is_err()) return out;
  for (const Page& page : run.compile.output.value().pages.as_slice()) out.push_back(page.number);
  return out;
}

// A page made of kept parts skips the page counter's walk only when its frame held no update of
// it: an update on the second page numbers the pages after it whether that page was kept or not.
TEST(CompilePdf, AKeptPageStillUpdatesThePageCounter) {
  const std::string text =
      "#set page(width: 8cm, height: 6cm, numbering: \"1\")\nFirst page.\n\n#pagebreak()\n\n"
      "#counter(page).update(10)\nSecond page.\n\n#pagebreak()\n\nThird page.\n";
  struct Edit {
    const char* from;
    const char* to;
    std::vector<uint64_t> numbers;
  };
  const Edit edits[] = {
      {"First page", "Firsq page", {1, 10, 11}},
      {"#counter(page).update(10)\n", "", {1, 2, 3}},
      {"update(10)", "update(20)", {1, 20, 21}},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.to);
    std::string edited = text;
    edited.replace(edited.find(edit.from), std::string_view(edit.from).size(), edit.to);
    Project warm(text);
    EXPECT_EQ(page_numbers(compile_pdf(warm.world())), (std::vector<uint64_t>{1, 10, 11}));
    for (int round = 0; round < 2; round++) {
      warm.world().set_main_text(edited);
      EXPECT_EQ(page_numbers(compile_pdf(warm.world())), edit.numbers);
      warm.world().set_main_text(text);
      EXPECT_EQ(page_numbers(compile_pdf(warm.world())), (std::vector<uint64_t>{1, 10, 11}));
    }
  }
}

// The releasing thread runs the evictions a compile hands over (and a one-shot compile's emptying
// of the caches) after the compile returns. A test that counts lookups first waits for what
// earlier tests left there, which would otherwise evict entries between its own compiles: a
// shuffled run failed about one in thirty on the runs' bound.
void settle_released() { memo::wait_released(); }

// The structure tree is kept by what its elements hold: an edit that changes one element's
// attribute or language and nothing around it must still give the bytes of a cold compile.
TEST(CompilePdf, WarmEditsOfTagAttributesGiveTheFileOfACold) {
  settle_released();
  const std::string text =
      "= Tags\n\nSome #underline(stroke: red)[marked] and #highlight(fill: yellow)[lit] words, "
      "x#super[2], #text(lang: \"de\")[ein Wort].\n\n"
      "#table(columns: 2, table.cell(colspan: 2)[Wide], [A], [B])\n\n"
      "#figure(rect(width: 1cm), alt: \"A box\", caption: [Box])\n\n"
      "#math.equation(block: true, alt: \"x squared\", $x^2$)\n";
  // Alternative texts change the structure alone, not the drawing.
  const std::pair<const char*, const char*> edits[] = {
      {"stroke: red", "stroke: blue"}, {"fill: yellow", "fill: green"}, {"lang: \"de\"", "lang: \"fr\""},
      {"colspan: 2)[Wide], [A], [B]", "colspan: 1)[Wide], [A], [B], [C]"}, {"A box", "A square"},
      {"#super[2]", "#sub[2]"}, {"x squared", "x times x"}, {"= Tags", "== Tags"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(from);
    std::string edited = text;
    ASSERT_TRUE(replace_once(edited, from, to));
    EditedFiles files = edited_files(text, edited);
    ASSERT_FALSE(files.after_edit.empty());
    EXPECT_NE(files.after_edit, files.before);
    EXPECT_EQ(files.after_edit, files.from_scratch);
  }
}

// A document of `sections` sections on several pages, with what tags and links its pages: headings
// in an outline, references, lists, tables and equations.
std::string long_text(int sections) {
  std::string text = "#set heading(numbering: \"1.1\")\n#set math.equation(numbering: \"(1)\")\n#outline()\n";
  for (int s = 1; s <= sections; ++s) {
    std::string n = std::to_string(s);
    text += "= Section " + n + " <sec" + n + ">\n\n";
    for (int p = 0; p < 3; ++p)
      text += "Paragraph " + std::to_string(p) + " of section " + n + " has *some* words, _some_ of them " +
              "long enough to wrap over a few lines of the page, and then a few more words.\n\n";
    text += "$ x^" + n + " = 1 / " + n + " $ <eq" + n + ">\n\nSee @sec" + n + " and @eq" + n + ".\n\n";
    text += "- First " + n + "\n- Second\n\n#table(columns: 2, [A], [" + n + "])\n\n";
  }
  return text;
}

// Every cache's hits or misses (`count`) by name.
std::map<std::string, uint64_t> cache_totals(uint64_t (memo::CacheBase::*count)() const) {
  struct Totals {
    uint64_t (memo::CacheBase::*count)() const;
    std::map<std::string, uint64_t> by_name;
  } totals{count, {}};
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* into) {
        auto* totals = static_cast<Totals*>(into);
        totals->by_name[std::string(cache.name())] += (cache.*totals->count)();
      },
      &totals);
  return totals.by_name;
}

std::map<std::string, uint64_t> cache_misses() { return cache_totals(&memo::CacheBase::misses); }
std::map<std::string, uint64_t> cache_hits() { return cache_totals(&memo::CacheBase::hits); }

// A warm export of an unchanged document walks, compresses and subsets nothing again.
TEST(CompilePdf, AnUnchangedDocumentWalksNoPage) {
  settle_released();
  Project project(long_text(8));
  std::vector<uint8_t> first = pdf_of(compile_pdf(project.world()));
  runel_pdf::PageCounts before = runel_pdf::page_counts();
  std::map<std::string, uint64_t> misses = cache_misses();
  project.world().reset();
  PdfCompile again = compile_pdf(project.world());
  runel_pdf::PageCounts after = runel_pdf::page_counts();
  std::map<std::string, uint64_t> misses_after = cache_misses();
  ASSERT_GT(again.pages, 2u);
  EXPECT_EQ(after.walked, before.walked);
  EXPECT_EQ(after.kept - before.kept, again.pages);
  for (const char* cache : {"pdf_deflate", "pdf_subset_font"}) EXPECT_EQ(misses_after[cache], misses[cache]) << cache;
  EXPECT_EQ(pdf_of(again), first);
}

// The last /ID array of a file.
std::string trailer_id(const std::vector<uint8_t>& pdf) {
  std::string_view all(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  size_t at = all.rfind("/ID [");
  if (at == std::string_view::npos) return "";
  return std::string(all.substr(at, all.find(']', at) - at));
}

// Pages after an edit are drawn from what the last export kept, and the file is still a cold
// compile's: the kept pages' tags, links, fonts and ActualText are those a walk gives. Dropping
// the first reference moves where a glyph first stands for a no-break space.
TEST(CompilePdf, AWarmEditDrawsTheOtherPagesFromKeptOnesAsAColdCompileDoes) {
  settle_released();
  const Edit edits[] = {
      {"one letter", "Paragraph 1 of section 2 has", "Paragraph 1 of section 2 hQs"},
      {"a new glyph", "Paragraph 0 of section 1 has", "Paragraph 0 of section 1 h%s"},
      {"first reference dropped", "See @sec1 and @eq1.", "See nothing."},
      // Tagged otherwise on the last page only, after the pages before it were drawn on the last
      // export's tagging.
      {"last reference dropped", "See @sec8 and @eq8.", "See nothing."},
      {"a word earlier on a font", "_some_ of them", "_Zsome_ of them"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::string text = long_text(8);
    Project warm(text);
    std::vector<uint8_t> first = pdf_of(compile_pdf(warm.world()));
    ASSERT_TRUE(replace_once(text, edit.from, edit.to));
    runel_pdf::PageCounts before = runel_pdf::page_counts();
    std::map<std::string, uint64_t> hits = cache_hits(), misses = cache_misses();
    warm.world().set_main_text(text);
    PdfCompile edited = compile_pdf(warm.world());
    runel_pdf::PageCounts after = runel_pdf::page_counts();
    EXPECT_EQ(after.walked - before.walked + after.kept - before.kept, edited.pages);
    // The letter changes no line break: only its page is walked, and the tagging is the last
    // export's, which builds no tree.
    if (std::string_view(edit.name) == "one letter") {
      EXPECT_EQ(after.walked - before.walked, 1u);
      EXPECT_EQ(cache_hits()["pdf_tag_trace"] - hits["pdf_tag_trace"], 1u);
      EXPECT_EQ(cache_misses()["pdf_structure"], misses["pdf_structure"]);
    }
    std::vector<uint8_t> warm_pdf = pdf_of(edited);
    // The identifier follows the edit, whether it changes a font's glyphs or only a page.
    EXPECT_FALSE(trailer_id(warm_pdf).empty());
    EXPECT_NE(trailer_id(warm_pdf), trailer_id(first));

    memo::evict(0);
    warm.write(text);
    EXPECT_EQ(pdf_of(compile_pdf(warm.world())), warm_pdf);
  }
}

// A kept page drawn on an earlier export's tagging finds where its links go anew: an edit on another
// page that moves their target, undone and made again, moves them each time. (A labelled heading
// would be a named destination, which the link names wherever it is.)
TEST(CompilePdf, AKeptPagesLinksFollowTheirMovedTarget) {
  settle_released();
  const std::string text =
      "#set math.equation(numbering: \"(1)\")\nSee @far.\n\n#pagebreak()\n\nA short paragraph.\n\n$ x = 1 $ <far>\n";
  std::string edited = text;
  const std::string from = "A short paragraph.";
  edited.replace(edited.find(from), from.size(),
                 "A paragraph long enough to wrap over a few lines of the page, which pushes the equation after it "
                 "down by as many lines, while the page before it stays as it was.");
  Project warm(text);
  std::vector<uint8_t> first = pdf_of(compile_pdf(warm.world()));
  warm.world().set_main_text(edited);
  std::vector<uint8_t> moved = pdf_of(compile_pdf(warm.world()));
  EXPECT_NE(moved, first);
  // Undone and made again, each text is tagged as its first export was, and the first page is drawn
  // from the record it has had since the first compile.
  const std::string* texts[] = {&text, &edited};
  for (const std::string* again : texts) {
    std::map<std::string, uint64_t> hits = cache_hits();
    runel_pdf::PageCounts before = runel_pdf::page_counts();
    warm.world().set_main_text(*again);
    std::vector<uint8_t> file = pdf_of(compile_pdf(warm.world()));
    EXPECT_EQ(cache_hits()["pdf_tag_trace"] - hits["pdf_tag_trace"], 1u);
    EXPECT_GE(runel_pdf::page_counts().kept - before.kept, 1u);
    EXPECT_EQ(file, again == &text ? first : moved);
  }
}

// A face no element asks for adds fonts to the file and moves the numbers of what follows them,
// while the structure stays: its kept objects, several streams of them, must follow.
TEST(CompilePdf, KeptStructureFollowsTheObjectNumbersOfANewFont) {
  settle_released();
  std::string text = long_text(80);
  Project warm(text);
  pdf_of(compile_pdf(warm.world()));
  const std::string from = "See @sec1 and @eq1.";
  text.replace(text.find(from), from.size(), "#text(weight: \"bold\", style: \"italic\")[" + from + "]");
  std::map<std::string, uint64_t> hits = cache_hits();
  warm.world().set_main_text(text);
  std::vector<uint8_t> warm_pdf = pdf_of(compile_pdf(warm.world()));
  EXPECT_EQ(cache_hits()["pdf_structure"] - hits["pdf_structure"], 1u);
  memo::evict(0);
  warm.write(text);
  EXPECT_EQ(pdf_of(compile_pdf(warm.world())), warm_pdf);
}

// A long flow is collected in parts, and an edited paragraph, which no entry holds, in a part of
// its own: wherever it stands, the warm edit gives the file of a cold compile.
TEST(CompilePdf, AnEditedParagraphOfALongFlowGivesTheFileOfACold) {
  const std::string text = long_text(40) + "The last words of the flow.\n";
  const char* const edited[] = {"Paragraph 0 of section 1 has", "Paragraph 1 of section 20 has", "The last words"};
  for (const char* from : edited) {
    SCOPED_TRACE(from);
    std::string edit = text;
    const size_t at = edit.find(from);
    ASSERT_NE(at, std::string::npos);
    edit[at + 2] = 'Q';
    expect_edit_gives_a_cold_file(text, edit);
  }
}

TEST(CompilePdf, AnEditInParagraph40LaysOutNoParagraphBeforeIt) {
  settle_released();
  // Counted on one thread: with more, an edit's later iterations are laid out beside its first,
  // and two may each lay the edited paragraph out before the other has kept it.
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  std::string text;
  for (int p = 1; p <= 60; ++p)
    text += "Paragraph " + std::to_string(p) + " has a few words, long enough to wrap over two lines of the page " +
            "if the measure is narrow enough for that.\n\n";
  Project project(text);
  pdf_of(compile_pdf(project.world()));
  size_t at = text.find("Paragraph 40 has");
  text[at + 20] = 'Q';
  std::map<std::string, uint64_t> before = cache_misses();
  project.world().set_main_text(text);
  pdf_of(compile_pdf(project.world()));
  std::map<std::string, uint64_t> after = cache_misses();
  // One iteration, and in it the edited paragraph alone is laid out again.
  EXPECT_EQ(after["layout_paragraph"] - before["layout_paragraph"], 1u);
  EXPECT_EQ(after["layout_document"] - before["layout_document"], 1u);
}

// The document's top level is realized in segments (a paragraph each), taken in runs: an edit
// realizes its own paragraph again and takes the others from the last compile, the outline (links
// several deep) and the blocks after lists (whose groups they close) included.
TEST(CompilePdf, AnEditInOneParagraphRealizesThatParagraphAlone) {
  settle_released();
  // Counted on one thread: with more, an edit's later iterations are laid out beside its first,
  // and two may each lay the edited paragraph out before the other has kept it.
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  std::string text = "#set heading(numbering: \"1.\")\n#outline()\n= Notes\n\n";
  for (int p = 1; p <= 30; ++p)
    text += "Paragraph " + std::to_string(p) + " has *a few* words, long enough to wrap over two lines.\n\n";
  text += "= Lists\n- one\n- two\n\n#table(columns: 2, [a], [b])\n\n+ first\n+ second\n\n= After\n\n";
  text += "/ Term: its words\nA paragraph after the terms.\n\n";
  Project project(text);
  pdf_of(compile_pdf(project.world()));
  size_t at = text.find("Paragraph 20 has");
  text[at + 18] = 'Q';
  std::map<std::string, uint64_t> misses = cache_misses(), hits = cache_hits();
  SegmentCounts before = segment_counts();
  project.world().set_main_text(text);
  pdf_of(compile_pdf(project.world()));
  SegmentCounts after = segment_counts();
  EXPECT_EQ(cache_misses()["realize_segment"] - misses["realize_segment"], 1u);
  EXPECT_EQ(after.realized - before.realized, 1u);
  EXPECT_EQ(after.loose - before.loose, 0u);
  EXPECT_GE(after.reused - before.reused, 33u);
  // The runs of segments around the edit are taken whole: fewer segments are looked up than taken.
  EXPECT_GT(cache_hits()["realize_run"] - hits["realize_run"], 0u);
  EXPECT_LT(cache_hits()["realize_segment"] - hits["realize_segment"], after.reused - before.reused);
}

// A block (an equation, a list, a table) leaves the paragraph break after it as a segment that
// puts nothing into the sink, so the segment after it looks back past the start of its run. Such
// runs are still taken whole: an edit looks up the segments of its own run in each iteration (at
// most 32 each), not those of every run that starts after a block, and gives a cold compile's file.
TEST(CompilePdf, RunsThatStartAfterABlockAreTakenWhole) {
  settle_released();
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  std::string text = "#set heading(numbering: \"1.\")\n#set math.equation(numbering: \"(1)\")\n#outline()\n";
  for (int s = 1; s <= 64; ++s) {
    const std::string n = std::to_string(s);
    text += "= Section " + n + " <sec" + n + ">\n";
    for (int p = 0; p < 2; ++p) text += "Words of paragraph " + std::to_string(p) + " in section " + n + ".\n\n";
    text += "$ x^" + n + " = 1 $ <eq" + n + ">\n\nSee @sec" + n + " and @eq" + n + ".\n\n- one " + n + "\n- two\n\n";
    text += "#table(columns: 2, [a], [" + n + "])\n\n";
  }
  // From empty caches, as a cold compile starts: no other test's entries are found.
  memo::evict(0);
  Project project(text);
  pdf_of(compile_pdf(project.world()));
  text[text.find("paragraph 1 in section 32") + 3] = 'Q';
  std::map<std::string, uint64_t> hits = cache_hits(), misses = cache_misses();
  project.world().set_main_text(text);
  std::vector<uint8_t> warm = pdf_of(compile_pdf(project.world()));
  const uint64_t looked_up = cache_hits()["realize_segment"] - hits["realize_segment"] +
                             cache_misses()["realize_segment"] - misses["realize_segment"];
  EXPECT_LE(looked_up, 100u);
  memo::set_enabled(false);
  std::vector<uint8_t> cold = pdf_of(compile_pdf(project.world()));
  memo::set_enabled(true);
  EXPECT_EQ(warm, cold);
}

// Runs taken whole keep the entries of their segments: the edits after the third, when unused
// entries are evicted, still realize their own paragraph alone instead of every segment ahead.
TEST(CompilePdf, EditsAfterEvictionStillRealizeOneParagraph) {
  settle_released();
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
  std::string text = "#set heading(numbering: \"1.\")\n#outline()\n= Notes\n\n";
  for (int p = 1; p <= 40; ++p) text += "Paragraph " + std::to_string(p) + " has *a few* words to wrap.\n\n";
  Project project(text);
  pdf_of(compile_pdf(project.world()));
  const size_t at = text.find("Paragraph 20 has") + 18;
  for (int edit = 0; edit < 6; ++edit) {
    text[at] = static_cast<char>('a' + edit);
    std::map<std::string, uint64_t> misses = cache_misses();
    project.world().set_main_text(text);
    pdf_of(compile_pdf(project.world()));
    // Each layout iteration may realize the edited paragraph once.
    EXPECT_LE(cache_misses()["realize_segment"] - misses["realize_segment"], 3u) << "edit " << edit;
  }
}

std::vector<u128> paragraph_locations(const PdfCompile& run) {
  std::vector<u128> out;
  if (run.compile.output.is_err()) return out;
  const PagedDocument& document = run.compile.output.value();
  for (const Content& par : document.introspector->query(Selector::elem(ParElem::vtable())).as_slice()) {
    out.push_back(par.header().location->raw());
  }
  return out;
}

// What a segment depends on beyond its own children: the disambiguators of equal elements (a loop
// makes paragraphs with the same spans), a paragraph or list that continues past a segment's end
// or closes before a block in it, set rules inside a paragraph, the document information, the
// tags at the segment's edges, the introspector (numbers, references, the outline) and the text
// before unchanged bytes that makes them parse otherwise. Every edit, warm, gives a cold compile's
// file.
TEST(CompilePdf, WarmEditsOfTheTopLevelGiveTheFileOfACold) {
  const std::string text =
      "#set page(width: 10cm, height: 7cm)\n#set heading(numbering: \"1.\")\n"
      "#set math.equation(numbering: \"(1)\")\n#outline()\n"
      "= Start <start>\nFirst paragraph has *strong* and _emph_ words that run on for a while.\n\n"
      "Second paragraph #set text(fill: blue); keeps going after a set rule.\n\n"
      "- one\n\n- two\nNot a list item any more.\n\n+ first\n\n#table(columns: 2, [x], [y])\n\n"
      "#for i in range(3) [Same words at #context here().position() in a loop.\n\n]\n"
      "#set document(title: [Notes])\n#set text(lang: \"de\")\n"
      "See @start and @last. \"Quoted\" text.\n\n$ x = 1 $ <last>\n\n= Again\nLast paragraph.\n\n"
      "#context [#query(par).len() paragraphs]\n";
  const Edit edits[] = {
      {"one letter", "First paragraph", "Firsq paragraph"},
      {"two paragraphs merged", "a while.\n\nSecond", "a while. Second"},
      {"one more loop paragraph", "range(3)", "range(4)"},
      {"a list item added", "- two\n", "- two\n- three\n"},
      {"a cell of a table after a list", "[x]", "[xq]"},
      {"the list before a table dropped", "+ first\n\n#table", "#table"},
      {"a heading before the others", "First paragraph", "= Early\nFirst paragraph"},
      {"a set rule inside a paragraph", "keeps going", "#set text(size: 14pt); keeps going"},
      {"no language", "#set text(lang: \"de\")\n", ""},
      {"a reference dropped", "See @start and", "See"},
      {"a heading made text by an escape", "<last>\n\n= Again", "<last>\n\\= Again"},
      {"a heading joined to the line before", "<last>\n\n= Again", "<last> x= Again"},
      {"a list marker dropped", "- one\n\n- two", "- one\n\n  two"},
      {"quotes made emphasis", "\"Quoted\" text", "_Quoted_ text"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::string edited = text;
    ASSERT_TRUE(replace_once(edited, edit.from, edit.to));
    for (bool undo : {false, true}) {
      const std::string& start = undo ? edited : text;
      const std::string& end = undo ? text : edited;
      Project warm(start);
      pdf_of(compile_pdf(warm.world()));
      warm.world().set_main_text(end);
      PdfCompile warm_run = compile_pdf(warm.world());
      std::vector<uint8_t> after_edit = pdf_of(warm_run);
      ASSERT_FALSE(after_edit.empty());
      // The same source without any cache: the file does not show every location, so the
      // paragraphs' are compared too (a cold parse numbers the edited spans anew).
      memo::set_enabled(false);
      PdfCompile direct_run = compile_pdf(warm.world());
      memo::set_enabled(true);
      EXPECT_EQ(after_edit, pdf_of(direct_run));
      EXPECT_EQ(paragraph_locations(warm_run), paragraph_locations(direct_run));
      memo::evict(0);
      warm.write(end);
      EXPECT_EQ(after_edit, pdf_of(compile_pdf(warm.world())));
    }
  }
}

// One content placed many times makes equal paragraphs, which share their locator key: the runs of
// such segments hold only while the elements before them placed as many. An edit elsewhere takes
// the runs whole; one more equal paragraph before them moves every location after it.
TEST(CompilePdf, EqualParagraphsPlacedBeforeARunMoveItsLocations) {
  settle_released();
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  std::string text = "#let same = [Same words in every paragraph.\n\n]\nA first paragraph.\n\n"
                     "#for i in range(48) { same }\nThe end.\n";
  memo::evict(0);
  Project project(text);
  pdf_of(compile_pdf(project.world()));

  text[text.find("A first") + 6] = 'q';
  std::map<std::string, uint64_t> hits = cache_hits(), misses = cache_misses();
  project.world().set_main_text(text);
  pdf_of(compile_pdf(project.world()));
  EXPECT_GT(cache_hits()["realize_run"] - hits["realize_run"], 0u);
  EXPECT_LE(cache_misses()["realize_segment"] - misses["realize_segment"], 3u);

  for (const char* placed : {"#same\n", "#same\n#same\n"}) {
    SCOPED_TRACE(placed);
    std::string edited = text;
    edited.insert(edited.find("#for"), placed);
    project.world().set_main_text(edited);
    PdfCompile warm = compile_pdf(project.world());
    std::vector<uint8_t> file = pdf_of(warm);
    ASSERT_FALSE(file.empty());
    memo::set_enabled(false);
    PdfCompile direct = compile_pdf(project.world());
    memo::set_enabled(true);
    EXPECT_EQ(file, pdf_of(direct));
    const std::vector<u128> locations = paragraph_locations(warm);
    EXPECT_EQ(locations.size(), 50u + std::string_view(placed).size() / 6);
    EXPECT_EQ(locations, paragraph_locations(direct));
  }
}

// Edits that move where the top level's segments end, compiled warm one after the other: a
// segment that keeps its children and its end from the compile before must still end where the
// new children say. The first edit, a letter, lets the evaluation give back unchanged markup to
// the edits after it, whose top level then shares children with the one before.
TEST(CompilePdf, WarmEditsThatMoveSegmentEndsGiveTheFileOfACold) {
  std::string text = "#set heading(numbering: \"1.\")\n";
  for (int part = 0; part < 8; part++) {
    const std::string n = std::to_string(part);
    text += "= Part " + n + "\n";
    for (int k = 0; k < 3; k++) {
      text += "Words of paragraph " + std::to_string(k) + " in part " + n + " run on *for* a while and _then_ more.\n\n";
    }
    text += "- one " + n + "\n- two " + n + "\n\n#table(columns: 2, [x], [y])\n\n";
  }
  text += "A paragraph that a rule cuts *short*\n#set text(fill: blue)\nand more words.\n\nThe last one.\n\n";
  auto at = [&](const std::string& what, double place) {
    const size_t found = text.find(what, static_cast<size_t>(place * static_cast<double>(text.size())));
    EXPECT_NE(found, std::string::npos) << what;
    return found;
  };
  struct Edit {
    const char* name;
    std::function<void()> apply;
  };
  const Edit edits[] = {
      {"a letter", [&] { text[at("Words", 0.1)] = 'V'; }},
      {"two paragraphs joined", [&] { text.replace(at(".\n\nWords", 0.3), 3, ". "); }},
      {"a paragraph split", [&] { text.replace(at(" run on", 0.45), 1, "\n\n"); }},
      {"a paragraph made a list item", [&] { text.insert(at("Words", 0.55), "- "); }},
      {"a list item made a paragraph", [&] { text.erase(at("- two", 0.6), 2); }},
      {"a list run into the table after it", [&] { text.erase(at("\n\n#table", 0.7), 1); }},
      {"a heading made a paragraph", [&] { text.erase(at("= Part", 0.8), 2); }},
      {"the rule that cut a paragraph dropped", [&] { text.erase(at("#set text(fill: blue)\n", 0), 22); }},
      {"the last paragraph break dropped", [&] {
         while (text.back() == '\n') text.pop_back();
         text += " Words";
       }},
  };
  const std::string start = text;
  // Each edit's cold file first: a cold compile empties the caches that the warm ones go on from.
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> cold;
  for (const Edit& edit : edits) {
    edit.apply();
    texts.push_back(text);
    memo::evict(0);
    Project project(text);
    cold.push_back(pdf_of(compile_pdf(project.world())));
  }
  memo::evict(0);
  Project warm(start);
  pdf_of(compile_pdf(warm.world()));
  for (size_t i = 0; i < texts.size(); i++) {
    SCOPED_TRACE(edits[i].name);
    warm.world().set_main_text(texts[i]);
    std::vector<uint8_t> file = pdf_of(compile_pdf(warm.world()));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file, cold[i]);
  }
}

using compile_test::cache_counts;

// The first iteration numbers every equation as the empty introspector counts; the second changes
// only the numbers, and takes each equation's rows as the first laid them out.
TEST(CompilePdf, ANumberedEquationsRowsAreLaidOutOnceOverTheIterations) {
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  Project project("#set math.equation(numbering: \"(1)\")\n$ a + b^2 $\n\n$ integral_0^1 x dif x $\n\n$ c $\n");
  auto [hits, misses] = cache_counts("layout_equation_body");
  uint64_t documents = cache_counts("layout_document").second;
  PdfCompile run = compile_pdf(project.world());
  ASSERT_FALSE(pdf_of(run).empty());
  ASSERT_EQ(cache_counts("layout_document").second - documents, 2u);
  auto [hits_after, misses_after] = cache_counts("layout_equation_body");
  EXPECT_EQ(misses_after - misses, 3u);
  EXPECT_EQ(hits_after - hits, 3u);
}

// A page run's pages are composed from the memo where their start and the children they read are
// as before: a letter changed late in a long run composes its page again, no other, and the page
// numbers come from the memo as a whole. The other pages keep their frames, and the introspectors
// walk that page alone.
TEST(CompilePdf, AnEditLateInAPageRunComposesOnlyItsPage) {
  // Counted on one thread: with more, an edit's later iterations are laid out beside its first,
  // and two may each lay the edited paragraph out before the other has kept it.
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  std::string text = "#set page(numbering: \"1\")\n";
  for (int p = 1; p <= 90; ++p)
    text += "Paragraph " + std::to_string(p) + " has a few words, long enough to wrap over two lines of the page " +
            "if the measure is narrow enough for that.\n\n";
  Project project(text);
  ASSERT_GE(compile_pdf(project.world()).pages, 3u);
  text[text.find("Paragraph 85 has") + 20] = 'Q';
  auto [hits, misses] = cache_counts("layout_region");
  auto [furniture_hits, furniture_misses] = cache_counts("layout_page_furniture");
  auto [walk_hits, walk_misses] = cache_counts("introspect_page");
  auto [frame_hits, frame_misses] = cache_counts("page_frame");
  uint64_t documents = cache_counts("layout_document").second;
  project.world().set_main_text(text);
  PdfCompile edited = compile_pdf(project.world());
  std::vector<uint8_t> warm = pdf_of(edited);
  // The page numbers take a second iteration, which finds every page as the first left it.
  uint64_t iterations = cache_counts("layout_document").second - documents;
  auto [hits_after, misses_after] = cache_counts("layout_region");
  EXPECT_EQ(misses_after - misses, 1u);
  EXPECT_EQ(hits_after - hits, iterations * edited.pages - 1);
  auto [furniture_hits_after, furniture_misses_after] = cache_counts("layout_page_furniture");
  EXPECT_EQ(furniture_misses_after - furniture_misses, 0u);
  EXPECT_EQ(furniture_hits_after - furniture_hits, iterations);
  // Each iteration builds the edited page's frame and walks it for its introspector; the others
  // are the frames and walks of the last compile's same iteration (whose page numbers they show).
  auto [frame_hits_after, frame_misses_after] = cache_counts("page_frame");
  EXPECT_EQ(frame_misses_after - frame_misses, iterations);
  EXPECT_EQ(frame_hits_after - frame_hits, iterations * (edited.pages - 1));
  auto [walk_hits_after, walk_misses_after] = cache_counts("introspect_page");
  EXPECT_EQ(walk_misses_after - walk_misses, iterations);
  EXPECT_EQ(walk_hits_after - walk_hits, iterations * (edited.pages - 1));

  memo::evict(0);
  project.write(text);
  EXPECT_EQ(pdf_of(compile_pdf(project.world())), warm);
}

// A page that comes early in a long run moves every later page one place on, and each of them
// still starts as before: they come from the memo, and only the page added and the one after it
// (which no longer starts at the weak break) are composed. Numbered lines take their locators from
// the page's place, so there every page from it on is composed.
TEST(CompilePdf, APageAddedEarlyInAPageRunLeavesTheLaterPagesToTheMemo) {
  // Counted on one thread: with more, an edit's later iterations are laid out beside its first,
  // and two may each lay the edited paragraph out before the other has kept it.
  tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  for (const char* numbering : {"", "#set par.line(numbering: \"1\")\n"}) {
    SCOPED_TRACE(numbering);
    std::string text = std::string("#set page(width: 200pt, height: 200pt, margin: 20pt)\n") + numbering +
                       "Opening words.\n\n#colbreak()\n\n#colbreak(weak: true)\n\n";
    for (int p = 1; p <= 40; ++p)
      text += "Paragraph " + std::to_string(p) + " has a few words, long enough to wrap over two lines.\n\n";
    Project project(text);
    const size_t pages = compile_pdf(project.world()).pages;
    ASSERT_GE(pages, 5u);
    text.replace(text.find("weak: true"), 10, "weak: false");
    auto [hits, misses] = cache_counts("layout_region");
    uint64_t documents = cache_counts("layout_document").second;
    project.world().set_main_text(text);
    PdfCompile edited = compile_pdf(project.world());
    ASSERT_EQ(edited.pages, pages + 1);
    std::vector<uint8_t> warm = pdf_of(edited);
    uint64_t iterations = cache_counts("layout_document").second - documents;
    auto [hits_after, misses_after] = cache_counts("layout_region");
    if (*numbering == '\0') {
      EXPECT_EQ(misses_after - misses, 2 * iterations);
      EXPECT_EQ(hits_after - hits, iterations * (edited.pages - 2));
    } else {
      EXPECT_GE(misses_after - misses, edited.pages - 1);
    }
    memo::evict(0);
    project.write(text);
    EXPECT_EQ(pdf_of(compile_pdf(project.world())), warm);
  }
}

// What a page carries over to the next (a broken block, a float waiting for room, a footnote split
// or pushed on, a sticky heading, the columns' state) comes out of a memoised page as a cold
// compile gives it, whatever the edit moved, and so does a page that reads what changed elsewhere.
TEST(CompilePdf, WarmEditsOfCarriedOverFlowsGiveAColdCompilesFile) {
  auto document = [](const char* page) {
    std::string text = std::string(page) + "\n#set heading(numbering: \"1.1\")\n#outline()\n";
    for (int s = 1; s <= 6; ++s) {
      std::string n = std::to_string(s);
      text += "= Section " + n + "\n\nSection " + n + " opens with words that wrap#footnote[Note " + n +
              " has words enough to run over more than one line of the foot.] over lines.\n\n";
      text += "#place(top, float: true, rect(width: 60%, height: 50pt))\n\n";
      text += "#block(breakable: true, stroke: 0.5pt)[" + std::string(3, ' ');
      for (int w = 0; w < 50; ++w) text += "block ";
      text += "]\n\nAfter the block of section " + n + " come a few more words to fill the page.\n\n";
    }
    return text;
  };
  const Edit edits[] = {
      {"one letter early", "Section 1 opens", "Section 1 opQns"},
      {"a paragraph inserted", "After the block of section 3", "New words.\n\nAfter the block of section 3"},
      {"a float dropped", "foot.] over lines.\n\n#place(top, float: true, rect(width: 60%, height: 50pt))", "foot.] over lines."},
      {"a footnote lengthened", "Note 2 has", "Note 2 has many many more words that go on and on here and"},
      // The outline's page reads the headings: its children are as before, its layout is not.
      {"a late heading renamed", "= Section 6", "= Section Six"},
  };
  for (const char* page : {"#set page(width: 200pt, height: 220pt, margin: 20pt, numbering: \"1 of 1\")",
                           "#set page(width: 260pt, height: 220pt, margin: 20pt, columns: 2)"}) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::string(page) + ", " + edit.name);
      std::string text = document(page);
      Project project(text);
      ASSERT_GE(compile_pdf(project.world()).pages, 4u);
      size_t at = text.find(edit.from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::string_view(edit.from).size(), edit.to);
      project.world().set_main_text(text);
      std::vector<uint8_t> warm = pdf_of(compile_pdf(project.world()));
      memo::evict(0);
      project.write(text);
      EXPECT_EQ(pdf_of(compile_pdf(project.world())), warm);
    }
  }
}

// The entries every cache holds.
size_t cached_entries() {
  size_t total = 0;
  memo::for_each_cache([](const memo::CacheBase& cache, void* into) { *static_cast<size_t*>(into) += cache.size(); },
                       &total);
  return total;
}

// An editor compiles the same document after every keystroke: what each edit leaves cached is
// evicted a few compiles later, so the caches stop growing however long the session lasts.
TEST(CompilePdf, TwoHundredEditsLeaveTheCachesNoLarger) {
  std::string text = long_text(3);
  Project project(text);
  size_t start = text.find("long enough to wrap", text.find("Paragraph 1 of section 2"));
  std::vector<size_t> letters;
  for (size_t i = start; i < start + 19; ++i)
    if (std::islower(static_cast<unsigned char>(text[i]))) letters.push_back(i);
  size_t settled = 0;
  for (int edit = 1; edit <= 200; ++edit) {
    char& letter = text[letters[edit % letters.size()]];
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    project.world().set_main_text(text);
    ASSERT_FALSE(pdf_of(compile_pdf(project.world())).empty());
    if (edit == 20) settled = cached_entries();
    if (edit > 20) {
      ASSERT_LE(cached_entries(), settled + settled / 10) << "after edit " << edit;
    }
  }
}

// Eviction frees every cache that pins a font: the layout and export results, the instance caches
// and the shaping memos (plans by instance, feature coverage by face). A typographic superscript
// reaches the feature coverage.
TEST(CompilePdf, EvictionLeavesNoFontInstanceAlive) {
  // What earlier compiles handed to the releasing thread may still be on its way there.
  memo::evict(0);
  memo::wait_released();
  ASSERT_EQ(FontInstance::live_count(), 0u);
  {
    Project project(std::string(kText) + "\nA note#super[2] in a _second_ font.\n");
    pdf_of(compile_pdf(project.world()));
    EXPECT_GT(FontInstance::live_count(), 0u);
    EXPECT_GT(shaping_plan_count(), 0u);
  }
  memo::evict(0);
  memo::wait_released();
  EXPECT_EQ(FontInstance::live_count(), 0u);
  EXPECT_EQ(shaping_plan_count(), 0u);
}

// A one-shot compile frees what it laid out before the export, and evicting between iterations
// changes no byte: a document whose outline and page count need several iterations gives the
// same file as a compile that keeps everything.
TEST(CompilePdf, OneShotFreesTheLayoutAndKeepsTheFile) {
  const std::string text = "#set heading(numbering: \"1.\")\n#outline()\n\n= First\n\n" + std::string(kText) +
                           "\n#pagebreak()\n= Last\n\nPage #context counter(page).get().first() of "
                           "#context counter(page).final().first(), see @end.\n\n== End <end>\n";
  const memo::CacheBase& document = layout_caches().document;
  memo::evict(0);
  Project one_shot(text);
  PdfCompile run = compile_pdf(one_shot.world(), PdfOptions::default_(), CacheUse::OneShot);
  std::vector<uint8_t> freed = pdf_of(run);
  EXPECT_FALSE(memo::drops_stale()) << "a later compile that keeps its caches must keep old entries too";
  EXPECT_EQ(document.size(), 0u);
  EXPECT_EQ(layout_caches().paragraph.size(), 0u);
  EXPECT_EQ(test_support::cache_size("pdf_page"), 0u) << "a one-shot export has no later export to keep pages for";
  EXPECT_EQ(run.pages, 2u);
  ASSERT_TRUE(run.compile.output.is_ok());
  EXPECT_EQ(run.compile.output.value().pages.size(), 0u) << "the export lets the drawn pages go";

  Project kept(text);
  uint64_t misses = document.misses();
  std::vector<uint8_t> full = pdf_of(compile_pdf(kept.world()));
  EXPECT_GE(document.misses() - misses, 2u) << "the document should need more than one iteration";
  EXPECT_GT(layout_caches().paragraph.size(), 0u);
  EXPECT_GT(test_support::cache_size("pdf_page"), 0u);
  EXPECT_EQ(freed, full);
}

// Compiles `text` once without keeping entries and once keeping them: the first looks nothing up
// in `cache` and files nothing there, the second files entries (`filed` says which), and both
// give the same file and the document's one warning.
void expect_one_shot_files_nothing(const std::string& text, const memo::CacheBase& cache, const char* filed) {
  memo::evict(0);
  Project one_shot(text);
  const uint64_t before = cache.misses() + cache.hits();
  PdfCompile shot = compile_pdf(one_shot.world(), PdfOptions::default_(), CacheUse::OneShot);
  std::vector<uint8_t> once = pdf_of(shot);
  EXPECT_EQ(cache.misses() + cache.hits(), before);
  EXPECT_EQ(cache.size(), 0u);

  Project kept(text);
  PdfCompile run = compile_pdf(kept.world());
  std::vector<uint8_t> full = pdf_of(run);
  EXPECT_GT(cache.size(), 0u) << filed;
  EXPECT_EQ(once, full);
  ASSERT_EQ(shot.compile.warnings.size(), 1u);
  ASSERT_EQ(run.compile.warnings.size(), 1u);
  EXPECT_EQ(shot.compile.warnings[0].message, run.compile.warnings[0].message);
  memo::evict(0);
}

// A one-shot compile lays nested flows (list items, table cells) out without their memo, measures
// included: what is asked of their elements, and what they warn about, is as in a compile that
// keeps its entries.
TEST(CompilePdf, OneShotLaysNestedFlowsOutWithoutEntriesAndGivesTheSameFile) {
  std::string text = "#set heading(numbering: \"1.\")\n#let c = counter(\"c\")\n";
  for (int i = 0; i < 12; i++) {
    const std::string n = std::to_string(i);
    text += "= Part " + n + "\n- #c.step() item #context c.get().first() " + std::string(kText).substr(0, 120) +
            "\n- #metadata(" + n + ") <m" + n + "> second\n#table(columns: 2, [cell " + n +
            " #context here().page()], [#figure([x], caption: [in a cell]) <f" + n + ">])\n";
  }
  // A warning from inside a cell, which the grid lays out more than once, is reported once.
  text += "#table([#show math.equation: set text(font: \"Libertinus Serif\")\n$x$])\n";
  text += "#context query(<m3>).first().location().page() #context locate(<f7>).position().y @f7\n";
  expect_one_shot_files_nothing(text, layout_caches().fragment, "the document should have nested flows");
}

// A one-shot compile lays the breakable blocks of nested flows out without their memo: lists,
// tables and the blocks in their items and cells inside unbreakable blocks, and a list broken
// across columns. What is asked of their elements, and what they warn about, is as in a compile
// that keeps its entries. The page's own flow holds no breakable block, so no lookup is made.
TEST(CompilePdf, OneShotLaysNestedBreakableBlocksOutUnfiledAndGivesTheSameFile) {
  std::string text = "#let c = counter(\"c\")\n";
  for (int i = 0; i < 10; i++) {
    const std::string n = std::to_string(i);
    text += "Part " + n + ".\n#block(breakable: false)[- #c.step() item #context c.get().first() " +
            std::string(kText).substr(0, 120) + "\n- #metadata(" + n + ") <m" + n +
            "> second\n#table(columns: 2, [cell " + n + " #context here().page()], [#figure([x], caption: [in a cell]) <f" +
            n + ">])]\n";
  }
  std::string items;
  for (int i = 0; i < 30; i++) items += "- item " + std::to_string(i) + " #c.step()\n";
  text += "#block(breakable: false, height: 8cm, columns(2)[" + items + "])\n";
  // A warning from inside a cell, which the grid lays out more than once, is reported once.
  text += "#block(breakable: false, table([#show math.equation: set text(font: \"Libertinus Serif\")\n$x$]))\n";
  text += "#context query(<m3>).first().location().page() #context locate(<f7>).position().y @f7 #context c.final()\n";
  expect_one_shot_files_nothing(text, layout_caches().breakable_block,
                                "the document should have breakable blocks in nested flows");
}

// A one-shot compile empties the realization's memo once its third iteration is realized, as
// that one is mostly the last, so a fourth realizes the document again. The releasing thread
// empties it, and whether the fourth iteration still finds an entry depends on that thread's
// timing (under load it mostly does); what does not is the file, that of a compile that keeps
// every entry, and that nothing of the realization stays after the compile.
TEST(CompilePdf, AOneShotFourIterationCompileGivesTheFileOfAKeepingOne) {
  std::string text = "#let s = state(\"s\", 0)\n#context s.update(calc.min(s.final() + 1, 3))\n";
  for (int i = 0; i < 40; i++) text += "Paragraph " + std::to_string(i) + " with *strong* and _emphasised_ words.\n\n";
  text += "#context [The state ends at #s.final().]\n";
  const memo::CacheBase& document = layout_caches().document;
  auto realized_entries = [] {
    memo::wait_released();
    return cache_totals(&memo::CacheBase::size)["realize_segment"];
  };
  memo::evict(0);
  memo::wait_released();
  Project one_shot(text);
  std::vector<uint8_t> once = pdf_of(compile_pdf(one_shot.world(), PdfOptions::default_(), CacheUse::OneShot));
  EXPECT_EQ(realized_entries(), 0u) << "the last iteration's realization should have been let go";
  memo::evict(0);
  memo::wait_released();

  Project kept(text);
  const uint64_t misses = document.misses();
  std::vector<uint8_t> full = pdf_of(compile_pdf(kept.world()));
  EXPECT_GE(document.misses() - misses, 4u) << "the document should need four iterations";
  EXPECT_GE(realized_entries(), 40u) << "a keeping compile holds each paragraph's segment";
  EXPECT_EQ(once, full);
  memo::evict(0);
}

// A one-shot compile lets go of the document's top level that realization keeps hashed for its
// next realization: the editor's compiles after it, an edit's included, hash it anew and give the
// files of cold compiles.
TEST(CompilePdf, CompilesAfterAOneShotCompileHashItsDocumentAnew) {
  std::string text;
  for (int i = 0; i < 40; i++) {
    const std::string n = std::to_string(i);
    text += "= Part " + n + "\nWords of *part* " + n + ".\n\n";
  }
  const std::string edited = text + "A last paragraph.\n";
  Project project(text);
  std::vector<uint8_t> once = pdf_of(compile_pdf(project.world(), PdfOptions::default_(), CacheUse::OneShot));
  memo::wait_released();
  EXPECT_EQ(pdf_of(compile_pdf(project.world())), once);
  project.world().set_main_text(edited);
  std::vector<uint8_t> warm = pdf_of(compile_pdf(project.world()));
  memo::evict(0);
  Project cold(edited);
  EXPECT_EQ(warm, pdf_of(compile_pdf(cold.world())));
  memo::evict(0);
}

// Pages of tens of thousands of items each, past what a one-shot export records ahead of its
// drawing at once, behind pages enough to keep the walkers busy until the drawing runs: each is
// taken once every page before it is drawn, and the file is that of an export keeping its pages.
TEST(CompilePdf, AOneShotExportOfPagesPastItsBudgetGivesTheSameFile) {
  std::string text = "#set page(height: auto)\n";
  for (int i = 0; i < 80; i++) text += "Page.\n#pagebreak()\n";
  std::string heavy;
  for (int i = 0; i < 200; i++) heavy += "#box(width: 1fr, repeat[.])\\\n";
  text += heavy + "#pagebreak()\n" + heavy + "#pagebreak()\n" + heavy;
  Project one_shot(text);
  std::vector<uint8_t> once = pdf_of(compile_pdf(one_shot.world(), PdfOptions::default_(), CacheUse::OneShot));
  Project kept(text);
  EXPECT_EQ(once, pdf_of(compile_pdf(kept.world())));
}

}  // namespace compile_pdf_test
}  // namespace runel

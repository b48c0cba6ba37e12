/*
 * Checks the rule for opening the release notes, the line and inline parsers that turn their text
 * into styled pieces, and the shortening of paths under the home folder. The version rule keeps
 * its state in a DefaultsStore, so the order of calls within those tests matters. The parsers work
 * in two steps: ReleaseNotes::lines gives each line a kind and strips its marker, then
 * parseInlineMarkdown splits the remaining text into runs. One test passes the real notes through
 * both steps, so an edit to them can fail here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/settings/defaults_store.h"
#include "core/shell/display_path.h"
#include "core/shell/inline_markdown.h"
#include "core/shell/release_notes.h"

namespace {

using NotesKind = ReleaseNotes::Line::Kind;

TEST(ReleaseNotesRule, OpensOncePerChangeOfVersionAndNeverOnTheFirstRun) {
  DefaultsStore defaults;
  const QString key = ReleaseNotes::lastSeenVersionKey();
  // Nothing is stored yet, which counts as a first run: the notes stay closed, but the version is
  // recorded for the next comparison.
  EXPECT_FALSE(ReleaseNotes::showOnWelcome(defaults, "0.1.0"));
  EXPECT_EQ(defaults.string(key), "0.1.0");
  const quint64 writes = defaults.changeCount();
  EXPECT_FALSE(ReleaseNotes::showOnWelcome(defaults, "0.1.0"));
  EXPECT_EQ(defaults.changeCount(), writes + 1);  // rewritten with the same value
  // An update, then a downgrade: each opens once, the next showing in the run opens nothing.
  for (const char* version : {"0.2.0", "0.1.5"}) {
    SCOPED_TRACE(version);
    // Any difference from the stored version opens the notes, not just a higher number. The same
    // call stores the new one, which is why the second call returns false.
    EXPECT_TRUE(ReleaseNotes::showOnWelcome(defaults, version));
    EXPECT_FALSE(ReleaseNotes::showOnWelcome(defaults, version));
    EXPECT_EQ(defaults.string(key), version);
  }
  // Exact text: a letter case counts.
  defaults.set(key, "0.1.5-RC");
  EXPECT_TRUE(ReleaseNotes::showOnWelcome(defaults, "0.1.5-rc"));
}

TEST(ReleaseNotesRule, WithoutACompiledVersionItReadsAQuestionMark) {
  EXPECT_EQ(ReleaseNotes::currentVersion(""), "?");
  EXPECT_EQ(ReleaseNotes::currentVersion("0.1.0"), "0.1.0");
  // Without an argument it reads the version built into the program, so this expectation has to
  // change with that version.
  EXPECT_EQ(ReleaseNotes::currentVersion(), "0.1.0");
  DefaultsStore defaults;
  defaults.set(ReleaseNotes::lastSeenVersionKey(), "?");
  // The question mark is compared like any other version: equal to the stored one, so nothing
  // opens.
  EXPECT_FALSE(ReleaseNotes::showOnWelcome(defaults, ReleaseNotes::currentVersion("")));
}

// A marker counts only in its exact form: three hyphens once the line is trimmed, one to three
// hashes followed by a space, or a hyphen or star followed by a space. So "----", "#### x" and
// "-item" stay text with their characters kept. Indentation before a bullet is allowed and
// dropped.
TEST(ReleaseNotesLines, EachLineTakesTheFirstMatchingForm) {
  struct Case {
    const char* line;
    NotesKind kind;
    const char* text;
  } cases[] = {
      {"", NotesKind::spacer, ""},
      {" \t ", NotesKind::spacer, ""},
      {"---", NotesKind::divider, ""},
      {"  ---  ", NotesKind::divider, ""},
      {"----", NotesKind::text, "----"},
      {"***", NotesKind::text, "***"},
      {"#### x", NotesKind::text, "#### x"},
      {"### x", NotesKind::heading3, "x"},
      {"## Window size & position memory", NotesKind::heading2, "Window size & position memory"},
      {"# x", NotesKind::heading1, "x"},
      {"#x", NotesKind::text, "#x"},
      {"- item", NotesKind::bullet, "item"},
      {"  - item", NotesKind::bullet, "item"},
      {"\t* item", NotesKind::bullet, "item"},
      {"-item", NotesKind::text, "-item"},
      {"1. first", NotesKind::text, "1. first"},
      {"> quote", NotesKind::text, "> quote"},
      {"a\r", NotesKind::text, "a\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const QList<ReleaseNotes::Line> lines = ReleaseNotes::lines(QString::fromUtf8(c.line));
    // Even an empty line gives one entry; the access to the first element below depends on it.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].kind, c.kind);
    EXPECT_EQ(lines[0].text, QString::fromUtf8(c.text));
  }
}

TEST(ReleaseNotesLines, TwoEmptyLinesGiveTwoSpacersAndTheNotesKeepTheirForm) {
  const QList<ReleaseNotes::Line> lines = ReleaseNotes::lines("a\n\n\nb");
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[1].kind, NotesKind::spacer);
  EXPECT_EQ(lines[2].kind, NotesKind::spacer);

  // Four sections, each a heading and one line, apart by empty lines; the last one a bullet.
  const QList<ReleaseNotes::Line> notes = ReleaseNotes::lines(ReleaseNotes::notes());
  ASSERT_EQ(notes.size(), 11);
  QStringList headings;
  // Headings sit at 0, 3, 6 and 9, with the body one after and the spacer two after. For the last
  // section 9 + 2 = 11 is past the end, hence the bound below.
  for (int i = 0; i < 11; i += 3) {
    EXPECT_EQ(notes[i].kind, NotesKind::heading2);
    headings.append(notes[i].text);
    if (i + 2 < 11) {
      EXPECT_EQ(notes[i + 2].kind, NotesKind::spacer);
    }
    // A body line with an unclosed construct would give no runs, so the shipped notes must parse.
    EXPECT_TRUE(parseInlineMarkdown(notes[i + 1].text));
  }
  EXPECT_EQ(headings, QStringList({"Improved image previews", "Window size & position memory",
                                   "Restore last session", "Small improvements"}));
  EXPECT_EQ(notes[10].kind, NotesKind::bullet);
}

struct ExpectedRun {
  const char* text;
  const char* style;  // letters: e emphasis, s strong, c code, x strike-through
  const char* link = "";
};

// Appends the letters in a fixed order, so strong emphasis reads "es" whichever marker was opened
// first.
QString inlineStyleOf(const InlineRun& run) {
  QString out;
  if (run.emphasis) out += 'e';
  if (run.strong) out += 's';
  if (run.code) out += 'c';
  if (run.strikethrough) out += 'x';
  return out;
}

// Expected runs are maximal: text that turns out not to be a construct joins its neighbours, so
// "x] y" is one run. Nested styles add up, so in "**a *b* c**" the b carries both. In "[a
// [b](u)](v)" the inner link wins and the outer brackets remain text.
TEST(InlineMarkdown, FormatsTheInlineConstructs) {
  struct Case {
    const char* line;
    std::vector<ExpectedRun> runs;
  } cases[] = {
      {"plain text", {{"plain text", ""}}},
      {"a **b** c", {{"a ", ""}, {"b", "s"}, {" c", ""}}},
      {"__b__", {{"b", "s"}}},
      {"*e* and _e_", {{"e", "e"}, {" and ", ""}, {"e", "e"}}},
      {"***both***", {{"both", "es"}}},
      {"**a *b* c**", {{"a ", "s"}, {"b", "es"}, {" c", "s"}}},
      {"`c`", {{"c", "c"}}},
      {"`` a`b ``", {{"a`b", "c"}}},
      {"`*not* emphasis`", {{"*not* emphasis", "c"}}},
      {"~~s~~", {{"s", "x"}}},
      {"see [t](u) now", {{"see ", ""}, {"t", "", "u"}, {" now", ""}}},
      {"[**t**](https://x.y/z)", {{"t", "s", "https://x.y/z"}}},
      {"[a](u)[b](v)", {{"a", "", "u"}, {"b", "", "v"}}},
      // Not constructs at all: kept as text.
      {"a * b", {{"a * b", ""}}},
      {"snake_case_name", {{"snake_case_name", ""}}},
      {"2*3*4", {{"2", ""}, {"3", "e"}, {"4", ""}}},
      {"a ~ b ~~ c", {{"a ~ b ~~ c", ""}}},
      {"x] y", {{"x] y", ""}}},
      {"\\*not\\* \\`", {{"*not* `", ""}}},
      {"a \\ b", {{"a \\ b", ""}}},
      {"[a [b](u)](v)", {{"a [b", "", "u"}, {"](v)", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<QList<InlineRun>> runs = parseInlineMarkdown(QString::fromUtf8(c.line));
    ASSERT_TRUE(runs);
    // Stops the case on a different count, since the loop below indexes the parsed runs by the
    // expected ones.
    ASSERT_EQ(runs->size(), qsizetype(c.runs.size()));
    for (size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ((*runs)[i].text, QString::fromUtf8(c.runs[i].text));
      EXPECT_EQ(inlineStyleOf((*runs)[i]), c.runs[i].style);
      EXPECT_EQ((*runs)[i].link, c.runs[i].link);
    }
  }
}

// Fails the whole line instead of keeping the stray marker as text. Closers must match in length
// and nesting: "``c`" closes two backticks with one, and "*a **b* c**" crosses its pairs. A
// bracket pair needs its target directly after it, so "[t] (u)" fails.
TEST(InlineMarkdown, AConstructLeftOpenFailsTheLine) {
  for (const char* line : {"a *b", "**b", "`c", "``c`", "~~s", "[t", "[t](u", "[t] (u)", "[t]",
                           "*a **b* c**", "~~a *b~~ c*", "**a", "_a"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parseInlineMarkdown(QString::fromUtf8(line)));
  }
}

TEST(InlineMarkdown, ManyOpenersFailWithoutGoingDeep) {
  // Every opener pushes; the parser must neither recurse nor rescan.
  QString line;
  // Leaves 600,000 constructs open, three per round. One stack frame for each could exhaust the
  // stack, and a new scan for each would take quadratic time.
  for (int i = 0; i < 200000; ++i) line += QStringLiteral("*a [b ~~c ");
  EXPECT_FALSE(parseInlineMarkdown(line));
  // A code span closes on a run of equal length, so these two long runs form one valid span around
  // x.
  EXPECT_TRUE(parseInlineMarkdown(QString(400000, u'`') + 'x' + QString(400000, u'`')));
}

// The prefix is compared as characters, not by folder: "/home/anna/x" without "/home/ann" leaves
// "a/x", which is shown as "~a/x".
TEST(DisplayPath, HomeBecomesATildeAndOtherPathsStay) {
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/home/ann/docs/paper", "~/docs/paper"},
      {"/home/ann", "~"},
      {"/srv/docs/paper", "/srv/docs/paper"},
      // A plain text prefix, as the list reads it.
      {"/home/anna/x", "~a/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(displayPath(c.path, "/home/ann"), c.shown);
  }
  // Every path starts with an empty string, so an empty home needs its own case, or "/x" would
  // become "~/x".
  EXPECT_EQ(displayPath("/x", ""), "/x");
}

}  // namespace

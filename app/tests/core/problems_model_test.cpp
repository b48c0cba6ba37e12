/*
 * Checks how diagnostics become groups by file, how the groups become rows, and how arrow keys,
 * Return and clicks act on those rows. Diagnostics go in through setDiagnostics, and the effects
 * are read from the rows, the selection, the collapsed set, the onReveal callback and the
 * focusRequested signal. Small helpers build the input and turn results into short strings to
 * compare. The long arrow key test is one sequence on shared state, so its steps rely on the
 * selection and the collapsed groups left by the steps before them. File icons are checked
 * separately, from a plain table.
 */
#include <gtest/gtest.h>

#include "core/editor/services/named_colors.h"
#include "core/sidebar/file_icons.h"
#include "core/sidebar/problems_model.h"

namespace problems_model_test {

using RunelBridge::Diagnostic;
using Severity = RunelBridge::Diagnostic::Severity;

QUrl file(const char* name) { return QUrl::fromLocalFile(QStringLiteral("/p/") + QString::fromUtf8(name)); }

// The position also makes the message, so problems at different places can be told apart. A null
// name gives an empty URL, a diagnostic that belongs to no file.
Diagnostic problem(const char* name, Severity severity = Severity::warning, qint64 at = 0) {
  return Diagnostic{TextRange{at, 2}, severity, QStringLiteral("m%1").arg(at), name ? file(name) : QUrl()};
}

// The groups as "name:count" in order, "!" marking one with an error.
QStringList listed(const std::vector<ProblemGroup>& groups) {
  QStringList out;
  for (const ProblemGroup& group : groups)
    out << group.url.fileName() + u':' + QString::number(group.diagnostics.size()) + (group.hasError ? QStringLiteral("!") : QString());
  return out;
}

// The active file is put first but gets no group of its own when it has no problems, as the first
// case shows. In the last case "A.rnl" precedes "apple" because "." sorts before "p", and "b.rnl"
// precedes "Banana" for the same reason.
TEST(ProblemsGroups, ByFileTheActiveFirstThenByNameWithoutCase) {
  const struct {
    const char* what;
    QList<Diagnostic> diagnostics;
    const char* active;
    QStringList groups;
  } cases[] = {
      {"nothing", {}, "main.rnl", {}},
      {"names without case", {problem("b"), problem("A"), problem("c")}, nullptr, {"A:1", "b:1", "c:1"}},
      {"the active file first even last by name",
       {problem("b"), problem("z.rnl"), problem("A")},
       "z.rnl",
       {"z.rnl:1", "A:1", "b:1"}},
      {"file-less ones join the active file's group",
       {problem("main.rnl"), problem(nullptr), problem("other.rnl")},
       "main.rnl",
       {"main.rnl:2", "other.rnl:1"}},
      {"file-less ones without an active file are left out", {problem(nullptr), problem("x.rnl")}, nullptr, {"x.rnl:1"}},
      {"one error marks its group",
       {problem("a.rnl"), problem("a.rnl", Severity::error), problem("b.rnl")},
       nullptr,
       {"a.rnl:2!", "b.rnl:1"}},
      {"measured order", {problem("Banana"), problem("b.rnl"), problem("apple"), problem("A.rnl")}, nullptr,
       {"A.rnl:1", "apple:1", "b.rnl:1", "Banana:1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listed(groupProblems(c.diagnostics, c.active ? file(c.active) : QUrl())), c.groups) << c.what;
  }
  // Members keep the list's order, interleaved as they came.
  const std::vector<ProblemGroup> groups =
      groupProblems({problem("m.rnl", Severity::warning, 1), problem(nullptr, Severity::warning, 2),
                     problem("m.rnl", Severity::warning, 3)},
                    file("m.rnl"));
  // A group holds positions in the diagnostics list, not the diagnostics, so it is only meaningful
  // with the list it was made from. Position 1 is the file-less one, which kept its place between
  // the other two.
  EXPECT_EQ(groups[0].diagnostics, (std::vector<int>{0, 1, 2}));
}

TEST(ProblemsText, FirstLinesFoldersAndTheButton) {
  // Leading line breaks are skipped, but a message of nothing else comes back whole. A "\r\n" pair
  // does not end the line; only a "\n" by itself does.
  const struct {
    const char* message;
    const char* first;
  } lines[] = {{"one\ntwo", "one"}, {"\n\nthird\nfourth", "third"}, {"\n\n", "\n\n"}, {"", ""},
               {"crlf\r\nstays\nnext", "crlf\r\nstays"}};
  for (const auto& c : lines)
    EXPECT_EQ(firstMessageLine(QString::fromUtf8(c.message)), QString::fromUtf8(c.first)) << c.message;

  const QUrl root = QUrl::fromLocalFile("/p");
  // A file directly in the root has no folder to show.
  EXPECT_EQ(relativeFolder(root, QUrl::fromLocalFile("/p/main.rnl")), QString());
  EXPECT_EQ(relativeFolder(QUrl::fromLocalFile("/p/"), QUrl::fromLocalFile("/p/ch/one/a.rnl")), QStringLiteral("ch/one"));
  // "/pp" starts with the same characters as "/p" but is another folder, so comparing plain text
  // prefixes would be wrong. A folder outside the root is shown by its full path.
  EXPECT_EQ(relativeFolder(root, QUrl::fromLocalFile("/pp/a.rnl")), QStringLiteral("/pp"));

  EXPECT_EQ(diagnosticLevel({}), DiagnosticLevel::clean);
  EXPECT_EQ(diagnosticStatusHelp({}), QStringLiteral("No problems"));
  EXPECT_EQ(diagnosticLevel({problem("a")}), DiagnosticLevel::warning);
  EXPECT_EQ(diagnosticStatusHelp({problem("a")}), QString::fromUtf8("1 problems — open Problems"));
  // The worst severity decides the level, and a file-less error counts too, although without an
  // active file it is in no group.
  EXPECT_EQ(diagnosticLevel({problem("a"), problem(nullptr, Severity::error)}), DiagnosticLevel::error);
}

struct Reveals {
  // The callback keeps this object's address, so a Reveals must stay where it was built while the
  // model can still call it.
  explicit Reveals(ProblemsModel& model) {
    model.onReveal = [this](const QUrl& url, TextRange range, EditorJumpKind kind) {
      got.append(url.fileName() + u'@' + QString::number(range.location) +
                 (kind == EditorJumpKind::open ? QStringLiteral(" open") : QStringLiteral(" preview")));
    };
  }
  QStringList got;
};

TEST(ProblemsModel, ArrowsReturnLeftAndClicks) {
  ProblemsModel model;
  model.setDiagnostics({problem("a.rnl", Severity::error, 1), problem("a.rnl", Severity::warning, 2),
                        problem("b.rnl", Severity::warning, 3)});
  Reveals reveals(model);
  QList<bool> focus;  // true: after the current event
  QObject::connect(&model, &ProblemsModel::focusRequested, [&](bool later) { focus.append(later); });
  // Rows: a header, a 1, a 2, b header, b 3. Down from nothing takes the first header.
  model.moveSelection(1);
  // An index of -1 stands for the header of the file's group. Selecting a header reveals nothing,
  // as there is no position to show.
  EXPECT_EQ(model.selected(), (ProblemRow{file("a.rnl"), -1}));
  EXPECT_TRUE(reveals.got.isEmpty());
  model.moveSelection(1);
  EXPECT_EQ(reveals.got, QStringList{"a.rnl@1 preview"});
  // Left on a diagnostic selects its header; again collapses; Right expands.
  model.collapseSelection();
  EXPECT_EQ(model.selected(), (ProblemRow{file("a.rnl"), -1}));
  EXPECT_TRUE(model.collapsed().isEmpty());
  // The first Left only moved to the header. This one hides the two diagnostics under it, so five
  // rows become three.
  model.collapseSelection();
  EXPECT_TRUE(model.collapsed().contains(file("a.rnl")));
  EXPECT_EQ(model.rows().size(), 3u);
  model.expandSelection();
  EXPECT_EQ(model.rows().size(), 5u);
  // Return toggles a header and opens a diagnostic.
  model.activateSelection();
  EXPECT_EQ(model.rows().size(), 3u);
  // Return on the header once more expands the group again, which the click on row 2 further down
  // depends on.
  model.activateSelection();
  // Up from nothing visible takes the last row, which is previewed again at the end.
  ProblemsModel other;
  other.setDiagnostics(model.diagnostics());
  Reveals otherReveals(other);
  other.moveSelection(-1);
  // Already on the last row, so the selection stays, yet the preview is asked for again.
  other.moveSelection(1);
  EXPECT_EQ(otherReveals.got, (QStringList{"b.rnl@3 preview", "b.rnl@3 preview"}));
  other.activateSelection();
  EXPECT_EQ(otherReveals.got.back(), QStringLiteral("b.rnl@3 open"));
  // A click previews and keeps the list focused after the event; a header click focuses now.
  focus.clear();
  model.clickDiagnostic(2);
  EXPECT_EQ(reveals.got.back(), QStringLiteral("a.rnl@2 preview"));
  EXPECT_EQ(focus, QList<bool>{true});
  // Clicking a header also toggles its group, so b's diagnostic is now hidden.
  model.clickHeader(3);
  EXPECT_EQ(focus, (QList<bool>{true, false}));
  EXPECT_TRUE(model.collapsed().contains(file("b.rnl")));
}

TEST(ProblemsModel, RowsNamePositionsThatANewResultMayEmpty) {
  ProblemsModel model;
  model.setDiagnostics({problem("a.rnl", Severity::warning, 1), problem("a.rnl", Severity::warning, 2)});
  Reveals reveals(model);
  // Row 2 is the second diagnostic, so the selection holds this file with index 1.
  model.clickDiagnostic(2);
  model.setDiagnostics({problem("a.rnl", Severity::warning, 5)});
  // The new result has one diagnostic in this file, so index 1 has no row. The selection is kept
  // all the same, and callers must be ready for -1.
  EXPECT_EQ(model.rowOf(*model.selected()), -1);
  model.activateSelection();  // names nothing now
  EXPECT_EQ(reveals.got, QStringList{"a.rnl@2 preview"});
  // A selection without a row counts as none, so Up takes the last row, the diagnostic at 5.
  model.moveSelection(-1);
  EXPECT_EQ(reveals.got.back(), QStringLiteral("a.rnl@5 preview"));
  // The prefix tells a diagnostic from a file header, and the number after the last colon is the
  // index within the group, not the text position.
  EXPECT_EQ((ProblemRow{file("a.rnl"), 0}).id(), QStringLiteral("d:/p/a.rnl:0"));
  EXPECT_EQ((ProblemRow{file("a.rnl"), -1}).id(), QStringLiteral("f:/p/a.rnl"));
}

TEST(ProblemsModel, AMegabyteMessageShowsItsFirstLineCutShort) {
  ProblemsModel model;
  Diagnostic huge = problem("a.rnl");
  // The first line alone is 1,048,576 characters, so taking the first line is not enough and the
  // text has to be cut as well.
  huge.message = QString(1 << 20, u'x') + u'\n' + u'y';
  model.setDiagnostics({huge});
  // Row 0 is the file's header, so the diagnostic is row 1.
  const QString shown = model.data(model.index(1), Qt::DisplayRole).toString();
  EXPECT_LT(shown.size(), 5000);
  EXPECT_TRUE(shown.startsWith(u"xxxx"));
  EXPECT_TRUE(shown.endsWith(u'…'));
}

TEST(FileIcons, ByTheLowerCasedExtension) {
  // Only the last extension counts, so "archive.tar.gz" is looked up as "gz". An unlisted
  // extension, or none, gives the grey document. A symbol can be shared, and "paper.pdf" differs
  // from that default only in its colour.
  const struct {
    const char* name;
    const char* symbol;
    EditorColor color;
  } cases[] = {
      {"Main.RNL", "runel", FileIcons::sourceFileColor},
      {"photo.JPEG", "photo.fill", namedColor(NamedColor::purple)},
      {"README", "doc.fill", namedColor(NamedColor::gray)},
      {"archive.tar.gz", "doc.fill", namedColor(NamedColor::gray)},
      {"data.yml", "curlybraces", namedColor(NamedColor::orange)},
      {"notes.markdown", "doc.plaintext.fill", namedColor(NamedColor::gray)},
      {"paper.pdf", "doc.fill", namedColor(NamedColor::systemRed)},
      {"refs.bib", "text.book.closed.fill", namedColor(NamedColor::brown)},
      {"runel.toml", "shippingbox.fill", namedColor(NamedColor::brown)},
  };
  for (const auto& c : cases) {
    const FileIcons::NodeIcon icon = FileIcons::icon(file(c.name));
    EXPECT_EQ(icon.symbol, QString::fromUtf8(c.symbol)) << c.name;
    EXPECT_EQ(icon.color, c.color) << c.name;
  }
  // Colour channels are fractions of 255, here 157 / 255 and 252 / 255.
  EXPECT_DOUBLE_EQ(FileIcons::sourceFileColor.light.green, 0.615686274509804);
  EXPECT_DOUBLE_EQ(FileIcons::folderColor.light.blue, 0.9882352941176471);
}

}  // namespace problems_model_test

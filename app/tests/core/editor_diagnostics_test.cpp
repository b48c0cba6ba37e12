// Diagnostics in the editor without a window: grouping by line, the display timer in fake time,
// the anchors that keep a banner on its line through edits, and the detail panel's format runs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/editor/diagnostic_lines.h"
#include "core/editor/editor_core.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"
#include "row_typesetter.h"

namespace editor_diagnostics_test {

using Diagnostic = RunelBridge::Diagnostic;
using Severity = DiagnosticSeverity;

Diagnostic at(qint64 location, Severity severity, const char* message) {
  return Diagnostic{TextRange{location, 1}, severity, QString::fromUtf8(message), QUrl()};
}

TEST(DiagnosticLines, GroupsALineAndSummarisesIt) {
  const QString text = QStringLiteral("first\nsecond line\n");
  const QList<Diagnostic> list{at(8, Severity::warning, "unused `x`\nhint: remove it"), at(6, Severity::error, "bad"),
                               at(9, Severity::error, "worse"), at(1, Severity::warning, "plain")};
  const QMap<qint64, DiagnosticGroup> groups = DiagnosticLines::group(list, text);
  ASSERT_EQ(groups.size(), 2);
  const DiagnosticGroup& two = groups[2];
  EXPECT_EQ(two.severity, Severity::error);
  EXPECT_EQ(two.message, QStringLiteral("unused `x`  (+2 more)"));
  EXPECT_EQ(two.detail, QStringLiteral("unused `x`\nhint: remove it\n\nbad\n\nworse"));
  EXPECT_EQ(two.anchor, 6);
  // One message without a line feed says all there is: no hint.
  EXPECT_EQ(groups[1].message, groups[1].detail);
  EXPECT_EQ(groups[1].severity, Severity::warning);
  // Offsets past the text are clamped to its end.
  EXPECT_EQ(DiagnosticLines::group({at(900, Severity::error, "x")}, text).firstKey(), 3);
  EXPECT_EQ(DiagnosticLines::group({at(-5, Severity::error, "x")}, text).firstKey(), 1);
}

TEST(DiagnosticLines, FormatsTheDetail) {
  using Kind = DiagnosticLines::DetailRun::Kind;
  const QList<DiagnosticLines::DetailParagraph> paragraphs =
      DiagnosticLines::formatDetail(QStringLiteral("unknown `foo`\nhint: a\n\nhint: b``c\n\nsecond"));
  ASSERT_EQ(paragraphs.size(), 4);
  EXPECT_TRUE(paragraphs[0].heading);
  ASSERT_EQ(paragraphs[0].runs.size(), 2);
  EXPECT_EQ(paragraphs[0].runs[1], (DiagnosticLines::DetailRun{Kind::code, QStringLiteral("foo"), false}));
  EXPECT_FALSE(paragraphs[1].heading);
  EXPECT_EQ(paragraphs[1].runs[0].text, QStringLiteral("→ "));
  // A new block starts with a heading; two adjacent backticks show nothing.
  EXPECT_TRUE(paragraphs[2].heading);
  ASSERT_EQ(paragraphs[2].runs.size(), 2);
  EXPECT_EQ(paragraphs[2].runs[0].text + paragraphs[2].runs[1].text, QStringLiteral("hint: bc"));
  EXPECT_EQ(paragraphs[2].runs[1].kind, Kind::heading);
  // An unmatched backtick makes the rest code; empty lines and blocks vanish.
  const auto open = DiagnosticLines::formatDetail(QStringLiteral("a `b c\n\n\n\n"));
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open[0].runs.back(), (DiagnosticLines::DetailRun{Kind::code, QStringLiteral("b c"), false}));
}

struct CountingHost final : EditorHost {
  int added = 0, removedAtOnce = 0, slidOut = 0, glides = 0;
  double bannerWidth(const QString&, bool) const override { return 100; }
  void bannerAdded(const DiagnosticBanner&) override { ++added; }
  void bannerChanged(const DiagnosticBanner&, bool glide) override { glides += glide; }
  void bannerRemoved(quint64, bool slideOut) override { ++(slideOut ? slidOut : removedAtOnce); }
};

struct Editor {
  vorel_test::FakeTimers time;
  vorel_test::RowTypesetter typesetter;
  CountingHost host;
  std::unique_ptr<EditorCore> core;
  std::shared_ptr<OpenDocument> document;

  explicit Editor(const QString& text) {
    core = std::make_unique<EditorCore>(QString(), QStringLiteral("Mono@13.0"), 13);
    core->setTypesetter(&typesetter);
    core->setHost(&host);
    core->setBoundsWidth(600);
    document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/p/a.rnl")), text, std::nullopt);
    core->presentDocument(document);
  }
  ~Editor() {
    core->setHost(nullptr);
    core->setTypesetter(nullptr);
  }
  void edit(qint64 location, qint64 length, const char* text) {
    core->replaceCharacters(TextRange{location, length}, QString::fromUtf8(text));
  }
  QList<qint64> bannerLines() const { return core->diagnosticBanners.keys(); }
  // The banner's row: its top over 10-point rows from y = 4.
  qint64 bannerRow(qint64 line) const {
    const DiagnosticBanner& banner = core->diagnosticBanners.value(line);
    return banner.frame ? qint64((banner.frame->top() - 4) / 10) + 1 : -1;
  }
};

TEST(EditorBanners, NewListsWaitASecondAfterTheLastEdit) {
  Editor e(QStringLiteral("aaa\nbbb\nccc\n"));
  e.core->updateDiagnostics({at(0, Severity::error, "first")});
  EXPECT_EQ(e.bannerLines(), (QList<qint64>{1}));  // no timer ran: at once
  EXPECT_EQ(e.core->diagnosticLines.value(1), Severity::error);

  // Five seconds of typing, a key every 0.1 s and a new list every 0.5 s.
  for (int step = 0; step < 50; ++step) {
    e.edit(11, 0, "x");
    if (step % 5 == 0) e.core->updateDiagnostics({at(4 + step % 3, Severity::warning, "typing")});
    e.time.advance(100);
    EXPECT_EQ(e.bannerLines(), (QList<qint64>{1})) << step;
  }
  // The last key came at 4.9 s: the newest list shows at 5.9 s.
  e.core->updateDiagnostics({at(8, Severity::warning, "last")});
  e.time.advance(850);
  EXPECT_EQ(e.bannerLines(), (QList<qint64>{1}));
  e.time.advance(100);
  EXPECT_EQ(e.bannerLines(), (QList<qint64>{3}));
  EXPECT_EQ(e.core->diagnosticBanners.value(3).message, QStringLiteral("last"));
  EXPECT_EQ(e.host.slidOut, 1);

  // The same list again changes nothing.
  const int added = e.host.added;
  e.core->updateDiagnostics({at(8, Severity::warning, "last")});
  EXPECT_FALSE(e.core->pendingDiagnostics);
  EXPECT_EQ(e.host.added, added);
}

TEST(EditorBanners, BannersFollowTheirLinesThroughEdits) {
  Editor e(QStringLiteral("one\ntwo\nthree\n"));
  const QList<Diagnostic> list{at(5, Severity::error, "on two")};
  e.core->updateDiagnostics(list);
  ASSERT_EQ(e.bannerRow(2), 2);
  // A line inserted above moves the banner down with its line.
  e.edit(0, 0, "zero\n");
  EXPECT_EQ(e.bannerRow(2), 3);
  EXPECT_EQ(e.core->diagnosticBannerLineAnchors.value(2).text, QStringLiteral("two\n"));
  // Return at the start of the line keeps the banner on the moved text.
  e.edit(9, 0, "\n");
  EXPECT_EQ(e.bannerRow(2), 4);
  // Return in the middle, with text on both sides, removes it at once.
  e.edit(11, 0, "\n");
  EXPECT_TRUE(e.core->diagnosticBanners.isEmpty());
  EXPECT_EQ(e.host.removedAtOnce, 1);
  EXPECT_TRUE(e.core->diagnosticsDirty);
  // The same list again now brings the dropped banner back.
  e.time.advance(1000);
  e.core->updateDiagnostics(list);
  EXPECT_FALSE(e.core->diagnosticBanners.isEmpty());

  // Deleting the diagnostic's line removes its banner at once.
  Editor d(QStringLiteral("keep\ngone\nkeep\n"));
  d.core->updateDiagnostics({at(6, Severity::warning, "w")});
  ASSERT_EQ(d.bannerLines(), (QList<qint64>{2}));
  d.edit(5, 5, "");
  EXPECT_TRUE(d.core->diagnosticBanners.isEmpty());
  EXPECT_EQ(d.host.removedAtOnce, 1);
}

TEST(EditorBanners, ABannerHidesWithoutRoomAndThePanelTakesItsPlace) {
  // 600 - 4 = 596 is the right edge; 30 + 5 + 7 * 78 + 16 leaves under 25 points.
  Editor e(QString(78, QLatin1Char('x')) + QStringLiteral("\nshort\n"));
  e.core->updateDiagnostics({at(0, Severity::error, "long line"), at(80, Severity::error, "a\nb")});
  EXPECT_FALSE(e.core->diagnosticBanners.value(1).frame);
  const DiagnosticBanner second = e.core->diagnosticBanners.value(2);
  ASSERT_TRUE(second.frame);
  EXPECT_EQ(second.frame->right(), 596);
  EXPECT_EQ(second.frame->width(), 100);
  EXPECT_TRUE(second.hasHint);

  e.core->toggleDiagnosticDetail(2);
  ASSERT_TRUE(e.core->expandedDetail);
  EXPECT_EQ(e.core->expandedDetail->detail, QStringLiteral("a\nb"));
  EXPECT_FALSE(e.core->diagnosticBanners.value(2).frame);  // hidden under the open panel
  EXPECT_EQ(e.core->expandedDetail->frame.right(), 596);
  EXPECT_EQ(e.core->expandedDetail->frame.top(), second.frame->top());
  // Opening another line's panel closes this one, whose banner comes back.
  e.core->toggleDiagnosticDetail(1);
  EXPECT_EQ(e.core->expandedDetail->line, 1);
  EXPECT_TRUE(e.core->diagnosticBanners.value(2).frame);
  EXPECT_FALSE(e.core->diagnosticBanners.value(2).isExpanded);
  e.core->toggleDiagnosticDetail(1);
  EXPECT_FALSE(e.core->expandedDetail);
}

TEST(EditorBanners, ManyDiagnosticsGroupInOnePassAndStayInTheText) {
  QString text;
  QList<Diagnostic> list;
  for (int i = 0; i < 10000; ++i) {
    list.append(at(text.size(), i % 2 ? Severity::warning : Severity::error, "message"));
    text += QStringLiteral("line %1\n").arg(i);
  }
  Editor e(text);
  e.core->updateDiagnostics(list);
  EXPECT_EQ(e.core->diagnosticBanners.size(), 10000);
  e.edit(0, text.size() / 2, "");
  for (const BannerLineAnchor& anchor : e.core->diagnosticBannerLineAnchors)
    EXPECT_LE(anchor.start + anchor.length, e.document->nativeText().size());
}

}  // namespace editor_diagnostics_test

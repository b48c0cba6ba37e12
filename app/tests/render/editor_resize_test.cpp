// Resizing the editor inside a scroll area: what a width change rewraps and when, and that the
// text at the top of the view stays there.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "core/editor/editor_core.h"
#include "core/editor/line_geometry.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"
#include "render/editor/line_typesetter.h"

namespace editor_resize_test {

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

// A scroll area 200 points high over the core's lines.
struct ScrollHost final : EditorHost {
  explicit ScrollHost(const EditorCore& core) : core(core) {}
  std::optional<QRectF> scrollVisibleRect() const override { return QRectF(0, top, core.boundsWidth(), 200); }
  double boundsHeight() const override { return core.scrollHeight(200); }
  void scrollToY(double y) override { top = y; }
  void linesDidChange() override { ++lineChanges; }
  const EditorCore& core;
  double top = 0;
  int lineChanges = 0;
};

struct Editor {
  Editor() : typesetter(mono()), core(QString(), QStringLiteral("mono@13.0"), 13), host(core) {
    core.clock = [this] { return 1 + timers.now / 1000; };
    core.setTypesetter(&typesetter);
    core.setHost(&host);
    core.setBoundsWidth(400);
    core.presentDocument(std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/p/a.rnl")),
                                                        QStringLiteral("word ").repeated(40).append('\n').repeated(60),
                                                        std::nullopt));
  }
  ~Editor() {
    core.setHost(nullptr);
    core.setTypesetter(nullptr);
  }
  QList<VorelLine> fullLayout() const {
    return typesetter.typeset(core.presentedDocument->nativeText(),
                              LineGeometry::wrapWidth(core.boundsWidth(), core.gutterWidth));
  }
  vorel_test::FakeTimers timers;
  FontTypesetter typesetter;
  EditorCore core;
  ScrollHost host;
};

TEST(EditorResize, HalfAPointOnlyPlacesTheLinesAgain) {
  Editor editor;
  const QList<VorelLine> before = editor.core.lines;
  const quint64 rebuilds = editor.core.rebuildCount;
  const int changes = editor.host.lineChanges;
  editor.core.setBoundsWidth(400.4);
  EXPECT_EQ(editor.core.rebuildCount, rebuilds);
  EXPECT_EQ(editor.core.lines, before);
  EXPECT_FALSE(editor.core.pendingResizeRebuild);
  EXPECT_EQ(editor.host.lineChanges, changes + 1);
}

TEST(EditorResize, SlowStepsRewrapTheVisibleBandAndLaterEverythingKeepingTheTop) {
  Editor editor;
  // Scrolled to the middle: the 30th logical line at the top.
  editor.host.top = editor.core.lines[*editor.core.lineIndex(30 * 201)].yPos;
  const quint64 rebuilds = editor.core.rebuildCount;
  editor.timers.advance(500);
  editor.core.setBoundsWidth(330);
  editor.timers.advance(50);
  editor.core.setBoundsWidth(300);  // quick steps: still no full rebuild
  EXPECT_EQ(editor.core.rebuildCount, rebuilds);
  EXPECT_TRUE(editor.core.pendingResizeRebuild);
  // Around the visible part the lines are wrapped anew; the first line, far above, is not.
  const QList<VorelLine> full = editor.fullLayout();
  const qsizetype visibleRow = *editor.core.lineIndex(30 * 201 + 5);
  const qsizetype fullRow = *LineGeometry::lineIndexAtOffset(full, 30 * 201 + 5);
  EXPECT_EQ(editor.core.lines[visibleRow].range, full[fullRow].range);
  EXPECT_NE(editor.core.lines[1].range, full[1].range);
  // 0.12 s after the last step everything is rewrapped, and the text at the top stays there.
  const qint64 topText = editor.core.lines[*editor.core.lineIndex(editor.core.characterIndexAtPoint(
                                               QPointF(0, editor.host.top + 1)))].range.location;
  const double into = editor.host.top - editor.core.lines[*editor.core.lineIndex(topText)].yPos;
  editor.timers.advance(119);
  EXPECT_TRUE(editor.core.pendingResizeRebuild);
  editor.timers.advance(1);
  EXPECT_FALSE(editor.core.pendingResizeRebuild);
  EXPECT_EQ(editor.core.rebuildCount, rebuilds + 1);
  EXPECT_EQ(editor.core.lines.size(), full.size());
  EXPECT_EQ(editor.host.top, editor.core.lines[*editor.core.lineIndex(topText)].yPos + into);
  EXPECT_GT(editor.host.top, 0);
}

TEST(EditorResize, ALargeJumpAfterStillnessRebuildsAtOnce) {
  Editor editor;
  const quint64 rebuilds = editor.core.rebuildCount;
  editor.timers.advance(150);
  editor.core.setBoundsWidth(700);
  EXPECT_EQ(editor.core.rebuildCount, rebuilds + 1);
  EXPECT_FALSE(editor.core.pendingResizeRebuild);
  // Right after a change the same jump waits like any step.
  editor.timers.advance(50);
  editor.core.setBoundsWidth(400);
  EXPECT_EQ(editor.core.rebuildCount, rebuilds + 1);
  EXPECT_TRUE(editor.core.pendingResizeRebuild);
}

TEST(EditorResize, TheLastLineCanScrollToTheTop) {
  Editor editor;
  editor.core.presentDocument(std::make_shared<OpenDocument>(QUrl(), QStringLiteral("one\ntwo"), std::nullopt));
  ASSERT_EQ(editor.core.lines.size(), 2);
  EXPECT_EQ(editor.core.scrollHeight(200), editor.core.lines[1].yPos + 200);
  EXPECT_EQ(editor.core.scrollHeight(5), editor.core.lines[1].yPos + editor.core.lines[1].height);
}

}  // namespace editor_resize_test

// The project window under a real QApplication (Xvfb in make test): the main road through the real
// bridge (open, type, click back to the source, export, close), then the scheduling, content,
// export, jump and split cases, some of them through stand-in bridge entries.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/compile/switch_freeze_gate.h"
#include "core/editor/editor_core.h"
#include "core/editor/services/editor_theme.h"
#include "core/preview/page_text_model.h"
#include "core/settings/app_settings.h"
#include "core/window/pdf_export.h"
#include "core/workspace/open_document.h"
#include "core/workspace/workspace.h"
#include "render/compile/runel_compiler.h"
#include "render/editor/qt_color.h"
#include "activate_window.h"
#include "no_panels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/vorel_text_view.h"
#include "ui/navigator/project_navigator_view.h"
#include "ui/preview/preview_pane.h"
#include "ui/preview/preview_screens.h"
#include "ui/preview/smooth_page_view.h"
#include "ui/preview/smooth_preview_view.h"
#include "ui/shell/panels.h"
#include "ui/shell/shell_windows.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/window/code_editor_adapter.h"
#include "ui/window/diagnostics_editor.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/window/editor_bottom_bar.h"
#include "ui/window/editor_preview_split.h"
#include "ui/window/find_bar.h"
#include "ui/window/project_window_view.h"

namespace project_window_test {

class FakePanels final : public NoPanels {
public:
  std::optional<QString> exportAnswer;
  QString offeredFolder, offeredName;
  QStringList errors;
  std::optional<QString> chooseExportDestination(QWidget*, const QString& folder, const QString& name) override {
    offeredFolder = folder;
    offeredName = name;
    return exportAnswer;
  }
  void showExportError(QWidget*, const QString& message) override { errors << message; }
};

// Counts and, when asked, holds the bridge calls the cases watch; everything else is the real
// bridge.
struct CountingBridge {
  static inline std::atomic<int> compiles{0};
  static inline std::atomic<bool> holdNext{false};
  static inline QSemaphore gate{0};
  static inline std::atomic<int> cursorJumps{0};
  static inline std::atomic<int> pdfExports{0};
  static inline QByteArray exportedMain;
  static inline bool pdfAnswers = true;
  static inline QByteArray clickPath;

  static size_t compile(const char* root, const char* main, const char* source, const char* previewPath,
                        const char* previewSource) noexcept {
    ++compiles;
    if (holdNext.exchange(false)) gate.acquire();
    return BridgeApi::real().compileInProject(root, main, source, previewPath, previewSource);
  }
  static bool cursor(uint32_t offset, uint32_t version, uint64_t* page, float* x, float* y) noexcept {
    ++cursorJumps;
    return BridgeApi::real().jumpFromCursor(offset, version, page, x, y);
  }
  static uint8_t* pdf(const char*, const char* main, const char*, const char*, const char*, uint32_t,
                      size_t* length) noexcept {
    ++pdfExports;
    exportedMain = main;
    if (!pdfAnswers) return nullptr;
    auto* bytes = static_cast<uint8_t*>(std::malloc(8));
    std::memcpy(bytes, "%PDF-1.7", 8);
    *length = 8;
    return bytes;
  }
  static void freePdf(uint8_t* buffer) noexcept { std::free(buffer); }
  static bool click(uint64_t, uint32_t, float, float, uint32_t* offset, char** path) noexcept {
    *offset = 3;
    *path = strdup(clickPath.constData());
    return true;
  }

  explicit CountingBridge(bool standInPdf) {
    compiles = 0;
    cursorJumps = 0;
    pdfExports = 0;
    pdfAnswers = true;
    api = BridgeApi::real();
    api.compileInProject = &compile;
    api.jumpFromCursor = &cursor;
    if (standInPdf) {
      api.compileToPdfInProject = &pdf;
      api.compileToPdfForExport = &pdf;
      api.freePdfBuffer = &freePdf;
    }
    BridgeApi::install(&api);
  }
  ~CountingBridge() { BridgeApi::install(nullptr); }
  BridgeApi api;
};

// A temporary project folder whose files the cases write.
struct Folder {
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
  void write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  }
  QByteArray read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
};

// One project folder in its own window.
struct OpenProject {
  Folder folder;
  FakePanels panels;
  std::unique_ptr<ProjectWindow> window;

  QString root() const { return QFileInfo(folder.dir.path()).canonicalFilePath(); }
  QUrl url(const QString& name) const { return QUrl::fromLocalFile(root() + QLatin1Char('/') + name); }
  ProjectWindowView& view() const { return window->view(); }
  Workspace& workspace() const { return view().workspace(); }
  RunelCompiler& compiler() const { return view().compiler(); }
  CodeEditorAdapter* editor() const { return view().editorHost() ? view().editorHost()->editor() : nullptr; }

  bool open() {
    window = std::make_unique<ProjectWindow>(root(), panels);
    window->resize(1280, 800);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }
  // The selection pass has run and the editor shows the file.
  bool select(const QString& name) {
    workspace().selectFile(url(name));
    return settle(name);
  }
  bool settle(const QString& name) {
    return QTest::qWaitFor([&] {
      return workspace().selectedFileURL() == url(name) && view().model().content() == activeFileContent(url(name)) &&
             (view().model().content() != ActiveFileContent::editor ||
              (editor() && editor()->presented() && editor()->presented()->url == url(name)));
    });
  }
  bool idle() {
    return QTest::qWaitFor([&] { return !compiler().inFlight() && !compiler().hasPending(); }, 10000);
  }
  void type(const QString& text) {
    QTest::keyClicks(editor()->textView(), text);
  }
};

SmoothPreviewView* smoothView(ProjectWindowView& view) {
  PreviewPane* pane = view.previewPane();
  auto* screen = pane ? qobject_cast<SmoothMainView*>(pane->screen()) : nullptr;
  return screen ? screen->previewView() : nullptr;
}

// Where a text of the first page lies, in the page view's pixels, through its text model.
std::optional<QRectF> textBox(SmoothPreviewView* preview, qsizetype pageIndex, const QString& needle) {
  SmoothPageView* page = preview->pageView(pageIndex);
  if (!page) return std::nullopt;
  const PageTextModel* model = nullptr;
  if (!QTest::qWaitFor([&] { return (model = preview->textModel(pageIndex)) != nullptr; })) return std::nullopt;
  for (const PreviewTextRun& run : model->runs) {
    const qsizetype at = run.text.indexOf(needle);
    if (at < 0) continue;
    const double scale = page->width() / page->pageSizePoints().width();
    const QRectF points(run.xOffset(at), run.y - 0.8 * run.size, run.xOffset(at + needle.size()) - run.xOffset(at),
                        run.size);
    return QRectF(points.topLeft() * scale, points.size() * scale);
  }
  return std::nullopt;
}

bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < tolerance;
}

QString run(const QString& program, const QStringList& arguments, int* status = nullptr) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(30000);
  if (status) *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAllStandardOutput());
}

class ProjectWindowTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { AppSettings::shared().setPreviewBackend(PreviewBackend::smooth); }

  void theMainRoad() {
    OpenProject p;
    p.folder.write("main.rnl", "= Title\n#include \"chapters/intro.rnl\"\n");
    p.folder.write("chapters/intro.rnl", "Intro text.\n");
    QVERIFY(p.open());
    ProjectWindowView& view = p.view();

    // 1. The folder opens on main.rnl and its first document.
    QVERIFY(p.settle("main.rnl"));
    QTRY_VERIFY_WITH_TIMEOUT(p.compiler().displayListGeneration() >= 1, 15000);
    QVERIFY(p.idle());
    QCOMPARE(view.windowTitleText(), QStringLiteral("main.rnl"));
    SmoothPreviewView* preview = smoothView(view);
    QVERIFY(preview);
    preview->updateView();
    QVERIFY(preview->pageView(0));
    QTRY_VERIFY(preview->pageView(0)->content()->rendersShown() > 0);

    // The window grabbed: the heading's colour in the editor, a white card with ink, the divider.
    QTest::qWait(50);
    const QImage shot = p.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/project_window.png")));
    const qreal ratio = shot.devicePixelRatio();
    const auto region = [&](QWidget* widget) {
      const QRect r(widget->mapTo(p.window.get(), QPoint(0, 0)), widget->size());
      return QRect((QPointF(r.topLeft()) * ratio).toPoint(), (QSizeF(r.size()) * ratio).toSize());
    };
    const auto count = [&](const QRect& area, auto&& test) {
      int found = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          if (shot.rect().contains(x, y) && test(QColor(shot.pixel(x, y)))) ++found;
      return found;
    };
    // The heading's colour as drawn over the editor's background.
    const EditorTheme& theme = AppSettings::shared().editorTheme();
    const QColor ink = toQColor(theme.heading, false), ground = toQColor(theme.background, false);
    const double a = ink.alphaF();
    const QColor heading = QColor::fromRgbF(float(a * ink.redF() + (1 - a) * ground.redF()),
                                            float(a * ink.greenF() + (1 - a) * ground.greenF()),
                                            float(a * ink.blueF() + (1 - a) * ground.blueF()));
    QRect firstLine = region(p.editor()->textView());
    firstLine.setHeight(int(30 * ratio));
    QVERIFY2(count(firstLine, [&](QColor c) { return near(c, heading); }) > 10, "heading ink in the editor");
    const QRect card = region(preview->pageView(0));
    QVERIFY2(count(card, [](QColor c) { return c.lightness() > 250; }) > card.width() * card.height() / 2, "white card");
    QVERIFY2(count(card, [](QColor c) { return c.lightness() < 100; }) > 20, "ink on the card");
    const QRect divider = region(view.split()->divider());
    QCOMPARE(divider.width(), int(ratio));
    const QColor line(shot.pixel(divider.center()));
    const QColor beside(shot.pixel(divider.center() + QPoint(int(-4 * ratio), 0)));
    QVERIFY2(line != beside, "the divider shows");

    // 2. Typing at the end of the heading changes the preview's heading band.
    const std::optional<QRectF> title = textBox(preview, 0, "Title");
    QVERIFY(title);
    const QRect band = title->adjusted(-2, -4, 400, 4).toRect();
    const QImage before = preview->pageView(0)->grab().toImage();
    const quint64 generation = p.compiler().displayListGeneration();
    p.editor()->perform(7, true);
    p.type(" More");
    QCOMPARE(p.workspace().document.text().left(12), QStringLiteral("= Title More"));
    // 4, taken now so that the export holds edits not on disk yet.
    QVERIFY(!p.folder.read("main.rnl").contains("More"));
    const QString exported = QDir(QString::fromLocal8Bit(vorel_test::homeFolder())).filePath("main-export.pdf");
    p.panels.exportAnswer = exported;
    QSignalSpy exports(&view, &ProjectWindowView::pdfExportFinished);
    view.exportPDF();
    QTRY_VERIFY_WITH_TIMEOUT(p.compiler().displayListGeneration() > generation, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(preview->pageView(0) && preview->pageView(0)->grab().toImage().copy(band) != before.copy(band),
                             5000);

    // 3. A click on the heading's glyphs puts the caret inside "Title" and focuses the editor.
    QVERIFY(p.idle());
    const std::optional<QRectF> glyphs = textBox(preview, 0, "Title");
    QVERIFY(glyphs);
    p.editor()->perform(0, false);
    QTest::mouseClick(preview->pageView(0), Qt::LeftButton, {}, glyphs->center().toPoint());
    QTRY_VERIFY(p.editor()->selection().location >= 2 && p.editor()->selection().location <= 7);
    QTRY_VERIFY(p.editor()->textView()->hasFocus());
    // A click on the included text opens its file with the caret in it.
    const std::optional<QRectF> intro = textBox(preview, 0, "Intro text.");
    QVERIFY(intro);
    QTest::mouseClick(preview->pageView(0), Qt::LeftButton, {}, intro->center().toPoint());
    QVERIFY(p.settle("chapters/intro.rnl"));
    QTRY_VERIFY(p.editor()->selection().location > 0 && p.editor()->selection().location <= 11);

    // 4. The export's file checks out and holds the typed text.
    QTRY_COMPARE_WITH_TIMEOUT(exports.count(), 1, 20000);
    QCOMPARE(exports.at(0).at(1).toString(), QString());
    int status = -1;
    run("qpdf", {"--check", exported}, &status);
    QCOMPARE(status, 0);
    QVERIFY(run("pdfinfo", {exported}).contains(QRegularExpression("Pages:\\s+1\\n")));
    QVERIFY(run("pdftotext", {exported, "-"}).contains("Title More"));

    // 5. Closing saves the typed text and the session.
    p.window->close();
    QVERIFY(p.folder.read("main.rnl").startsWith("= Title More\n"));
    QVERIFY(p.folder.read(".vorel").contains("activeTabIndex"));
  }

  void schedulingFollowsLivePreviewTheTargetAndTheVersion() {
    CountingBridge bridge(false);
    OpenProject p;
    p.folder.write("main.rnl", "= A\n");
    p.folder.write("refs.bib", "@book{a, title={A}}\n");
    p.folder.write("photo.png", "png");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    QVERIFY(p.idle());
    // The text first shown called no edit: one request, from the selection.
    QCOMPARE(p.compiler().generation(), quint64(1));
    ProjectWindowView& view = p.view();

    // The first keystroke schedules once.
    p.editor()->perform(3, true);
    p.type("x");
    QCOMPARE(p.compiler().generation(), quint64(2));
    QVERIFY(p.idle());

    // Live preview off: edits build nothing; on again: one request at once.
    view.model().toggleLiveView();
    QVERIFY(!view.previewPane());
    p.type("y");
    QCOMPARE(p.compiler().generation(), quint64(2));
    view.model().toggleLiveView();
    QCOMPARE(p.compiler().generation(), quint64(3));
    QVERIFY(view.previewPane());
    QVERIFY(p.idle());

    // Two edits during a compile: the service compiles the running one and the newest only.
    const int compiles = CountingBridge::compiles;
    CountingBridge::holdNext = true;
    p.type("a");
    QTRY_VERIFY(p.compiler().inFlight());
    p.type("b");
    p.type("c");
    QVERIFY(p.compiler().hasPending());
    CountingBridge::gate.release();
    QVERIFY(p.idle());
    QCOMPARE(CountingBridge::compiles - compiles, 2);

    // A burst of 1,000 keystrokes: one compile runs, the newest request waits, the rest are replaced.
    const int beforeBurst = CountingBridge::compiles;
    p.type(QString(1000, QLatin1Char('k')));
    QVERIFY(p.idle());
    QVERIFY2(CountingBridge::compiles - beforeBurst <= 10, qPrintable(QString::number(CountingBridge::compiles - beforeBurst)));
    QVERIFY(p.workspace().document.text().contains(QString(1000, QLatin1Char('k'))));

    // A version change resets the service even on the same file.
    const quint64 epoch = p.compiler().fileEpoch();
    AppSettings::shared().setRunelVersion(RunelVersion::v0_14);
    QCOMPARE(p.compiler().fileEpoch(), epoch + 1);
    AppSettings::shared().setRunelVersion(RunelVersion::latest);
    QVERIFY(p.idle());

    // A bibliography or an image with nothing locked builds nothing.
    for (const char* name : {"refs.bib", "photo.png"}) {
      const quint64 before = p.compiler().generation();
      QVERIFY(p.select(name));
      QTest::qWait(20);
      QCOMPARE(p.compiler().generation(), before);
      QVERIFY(!view.previewPane());
    }
  }

  void theSelectedFileDecidesTheContent() {
    OpenProject p;
    for (const char* name : {"Thesis.RNL", "readme.txt", "build.LOG", "runel.toml", "notes", "data.csv"})
      p.folder.write(name, "text\n");
    QVERIFY(p.open());
    ProjectWindowView& view = p.view();
    QTest::qWait(20);
    QCOMPARE(view.model().content(), ActiveFileContent::noFile);
    QVERIFY(view.placeholder()->findChild<QLabel*>() != nullptr);
    const auto shows = [&](const QString& text) {
      for (QLabel* label : view.placeholder()->findChildren<QLabel*>())
        if (label->text() == text) return true;
      return false;
    };
    QVERIFY(shows("No File Open"));
    // The message wraps near its 320 points and gets the height of all its lines.
    const auto wholeMessage = [&] {
      for (WrappedLabel* label : view.placeholder()->findChildren<WrappedLabel*>())
        if (label->width() < 250 || label->height() < label->heightForWidth(label->width())) return false;
      return !view.placeholder()->findChildren<WrappedLabel*>().isEmpty();
    };
    QTRY_VERIFY(wholeMessage());
    QVERIFY(!view.livePreviewToggle()->isVisible());
    QCOMPARE(view.windowTitleText(), QFileInfo(p.root()).fileName());

    QVERIFY(p.select("Thesis.RNL"));
    QCOMPARE(view.model().content(), ActiveFileContent::editor);
    QVERIFY(view.previewPane());
    QVERIFY(view.livePreviewToggle()->isVisible());
    QCOMPARE(view.livePreviewToggle()->toolTip(), QString::fromUtf8("Live preview on — click to pause"));
    QVERIFY(view.bottomBar()->formatting()->isVisible());
    for (const char* name : {"readme.txt", "build.LOG", "runel.toml"}) {
      QVERIFY(p.select(name));
      QCOMPARE(view.model().content(), ActiveFileContent::editor);
      QVERIFY2(!view.previewPane(), name);
      QVERIFY(p.editor()->core().plainText());
      // Plain text has no formatting buttons, but keeps the count.
      QVERIFY2(!view.bottomBar()->formatting()->isVisible(), name);
      QVERIFY2(view.bottomBar()->wordCount() && view.bottomBar()->wordCount()->isVisible(), name);
    }
    for (const char* name : {"notes", "data.csv"}) {
      QVERIFY(p.select(name));
      QCOMPARE(view.model().content(), ActiveFileContent::unsupported);
      QVERIFY2(shows("Not Supported"), name);
      QTRY_VERIFY2(wholeMessage(), name);
    }
    // The navigator lists the folder and opens what is clicked.
    const QRect row = view.explorer()->rowRect(p.url("Thesis.RNL"));
    QVERIFY(!row.isEmpty());
    QTest::mouseClick(view.explorer()->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(p.settle("Thesis.RNL"));
    QCOMPARE(view.splitter()->widget(0)->minimumWidth(), 200);
    QCOMPARE(view.splitter()->widget(0)->maximumWidth(), 460);
    // The sidebar follows the model; the problems command shows it on its tab.
    view.model().setSidebarVisible(false);
    QVERIFY(view.sidebar()->isHidden());
    view.showProblems();
    QVERIFY(!view.sidebar()->isHidden());
    QCOMPARE(view.model().selectedSidebarTab(), SidebarTab::problems);
  }

  void aClickInTheTreeOpensTheFileAndTheTreeKeepsTheKeys() {
    OpenProject p;
    p.folder.write("main.rnl", "Main\n");
    p.folder.write("notes.rnl", "Notes\n");
    QVERIFY(p.open());
    QVERIFY(vorel_test::activate(p.window.get()));
    QVERIFY(p.settle("main.rnl"));
    ProjectNavigatorView* tree = p.view().explorer();
    const QRect row = tree->rowRect(p.url("notes.rnl"));
    QVERIFY(!row.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(p.settle("notes.rnl"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tree));
    // The arrows go on from the opened file.
    QTest::keyClick(tree, Qt::Key_Up);
    QTRY_VERIFY(p.settle("main.rnl"));
  }

  void aSelectedPdfShowsInItsViewerOnceItsPagesArePainted() {
    OpenProject p;
    p.folder.write("main.rnl", "Main\n");
    QByteArray pdf;
    {
      QBuffer out(&pdf);
      out.open(QIODevice::WriteOnly);
      QPdfWriter writer(&out);
      QPainter painter(&writer);
      painter.fillRect(QRect(0, 0, 800, 800), Qt::darkGreen);
    }
    p.folder.write("Scan.PDF", pdf);
    p.folder.write("broken.pdf", "not a PDF");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    // Counts the paints of the viewer's viewport, and notes how many there were at the thaw.
    struct Paints : QObject {
      int count = 0;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->parent() && qobject_cast<QPdfView*>(watched->parent())) ++count;
        return false;
      }
    } paints;
    qApp->installEventFilter(&paints);
    SwitchFreezeGate& gate = p.workspace().switchFreezeGate;
    QTRY_VERIFY(!gate.isFrozen());
    QList<std::pair<bool, int>> freezes;
    connect(&gate, &SwitchFreezeGate::isFrozenChanged, this, [&](bool frozen) { freezes.append({frozen, paints.count}); });
    QVERIFY(p.select("Scan.PDF"));
    QTRY_VERIFY(freezes.size() >= 2);
    QCOMPARE(freezes[0], std::make_pair(true, 0));
    QVERIFY(!freezes[1].first);
    QVERIFY(freezes[1].second >= 1);
    QVERIFY(p.view().findChild<QPdfView*>());
    QVERIFY(!p.view().placeholder());
    qApp->removeEventFilter(&paints);

    // A file QtPdf rejects thaws the window at once, and again when the window comes back to it.
    QVERIFY(p.select("broken.pdf"));
    QTRY_VERIFY(!gate.isFrozen());
    QVERIFY(p.select("main.rnl"));
    QTRY_VERIFY(!gate.isFrozen());
    QVERIFY(p.select("broken.pdf"));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QVERIFY(!gate.isFrozen());
  }

  void anImageThatDoesNotDecodeNeverHoldsTheWindow() {
    OpenProject p;
    p.folder.write("main.rnl", "Main\n");
    p.folder.write("broken.png", "not a PNG");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    SwitchFreezeGate& gate = p.workspace().switchFreezeGate;
    QTRY_VERIFY(!gate.isFrozen());
    // The failed decode thaws it; coming back finds nothing cached and nothing loading.
    QVERIFY(p.select("broken.png"));
    QTRY_VERIFY(!gate.isFrozen());
    QVERIFY(p.select("main.rnl"));
    QTRY_VERIFY(!gate.isFrozen());
    QVERIFY(p.select("broken.png"));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QVERIFY(!gate.isFrozen());
  }

  void exportsOfferTheNameAndReportFailures() {
    CountingBridge bridge(true);
    OpenProject p;
    p.folder.write("main.rnl", "= A\n");
    p.folder.write("chapters/intro.rnl", "Intro\n");
    QVERIFY(p.open());
    QVERIFY(p.select("chapters/intro.rnl"));
    ProjectWindowView& view = p.view();
    QVERIFY(view.records().exportDocument);
    QSignalSpy done(&view, &ProjectWindowView::pdfExportFinished);

    // Cancelled: nothing. Then the panel's offer and what the bridge gets.
    view.exportPDF();
    QCOMPARE(p.panels.offeredName, QStringLiteral("intro.pdf"));
    QCOMPARE(p.panels.offeredFolder, p.root() + "/chapters");
    QTest::qWait(20);
    QCOMPARE(CountingBridge::pdfExports.load(), 0);

    // Two exports write two files, each on its own.
    p.panels.exportAnswer = p.folder.path("one.pdf");
    view.exportPDF();
    p.panels.exportAnswer = p.folder.path("two.pdf");
    view.exportPDF();
    QTRY_COMPARE(done.count(), 2);
    QCOMPARE(CountingBridge::exportedMain, QByteArray("chapters/intro.rnl"));
    QCOMPARE(p.folder.read("one.pdf"), QByteArray("%PDF-1.7"));
    QCOMPARE(p.folder.read("two.pdf"), QByteArray("%PDF-1.7"));
    QVERIFY(p.panels.errors.isEmpty());

    // No PDF from the bridge.
    CountingBridge::pdfAnswers = false;
    p.panels.exportAnswer = p.folder.path("three.pdf");
    view.exportPDF();
    QTRY_COMPARE(done.count(), 3);
    QCOMPARE(p.panels.errors, QStringList{exportNoPdfMessage()});
    QVERIFY(!QFile::exists(p.folder.path("three.pdf")));

    // A folder it cannot write: the system's message, and no file at all.
    CountingBridge::pdfAnswers = true;
    QDir().mkdir(p.folder.path("locked"));
    QFile::setPermissions(p.folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(p.folder.path("locked")).isWritable()) {
      p.panels.exportAnswer = p.folder.path("locked/four.pdf");
      view.exportPDF();
      QTRY_COMPARE(done.count(), 4);
      QCOMPARE(p.panels.errors.size(), 2);
      QVERIFY(!p.panels.errors.last().isEmpty());
      QVERIFY(QDir(p.folder.path("locked")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    }
    QFile::setPermissions(p.folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A plain-text file offers no export.
    p.folder.write("readme.txt", "x");
    QVERIFY(p.select("readme.txt"));
    QVERIFY(!view.records().exportDocument);
  }

  // Through the real bridge: the preview may keep the last good pages, the export never does.
  void anExportOfABrokenDocumentWritesNothing() {
    OpenProject p;
    p.folder.write("main.rnl", "Tea costs nothing.\n");
    p.folder.write("broken.pdf", "earlier file");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    QTRY_VERIFY_WITH_TIMEOUT(p.compiler().displayListGeneration() >= 1, 15000);
    QVERIFY(p.idle());
    ProjectWindowView& view = p.view();
    QSignalSpy done(&view, &ProjectWindowView::pdfExportFinished);
    const auto exportTo = [&](const QString& path) {
      p.panels.exportAnswer = path;
      const int before = done.count();
      view.exportPDF();
      return QTest::qWaitFor([&] { return done.count() > before; }, 20000);
    };

    p.editor()->perform(4, true);
    p.type("#tea-price ");
    QVERIFY(p.idle());
    QVERIFY(exportTo(p.folder.path("broken.pdf")));
    QCOMPARE(p.panels.errors, QStringList{exportNoPdfMessage()});
    QCOMPARE(p.folder.read("broken.pdf"), QByteArray("earlier file"));
    QVERIFY(exportTo(p.folder.path("new.pdf")));
    QCOMPARE(p.panels.errors.size(), 2);
    QVERIFY(!QFile::exists(p.folder.path("new.pdf")));

    // Mended, the export holds the current text.
    p.editor()->performSelect(4, 11, true);
    p.type("very little ");
    QCOMPARE(p.workspace().document.text(), QStringLiteral("Tea very little costs nothing.\n"));
    QVERIFY(exportTo(p.folder.path("broken.pdf")));
    QCOMPARE(p.panels.errors.size(), 2);
    QVERIFY(run("pdftotext", {p.folder.path("broken.pdf"), "-"}).contains("Tea very little costs nothing."));

    // A folder in the file's place, and a write cut short: the error's text, nothing left behind.
    QDir().mkdir(p.folder.path("taken.pdf"));
    QVERIFY(exportTo(p.folder.path("taken.pdf")));
    QCOMPARE(p.panels.errors.size(), 3);
    QVERIFY(!p.panels.errors.last().isEmpty());
    QVERIFY(QFileInfo(p.folder.path("taken.pdf")).isDir());
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool finished = exportTo(p.folder.path("full.pdf"));
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(finished);
    QCOMPARE(p.panels.errors.size(), 4);
    QVERIFY(!p.panels.errors.last().isEmpty());
    const QStringList left = QDir(p.folder.path(".")).entryList({"full*", "*.pdf.*"}, QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
  }

  void jumpsFollowTheCaretAndTheClick() {
    CountingBridge bridge(false);
    OpenProject p;
    p.folder.write("main.rnl", "= A\n\nSome words here.\n");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    QVERIFY(p.idle());
    ProjectWindowView& view = p.view();
    QVERIFY(view.previewController().followCursor());
    QVERIFY(!AppSettings::shared().previewSyncOnCaretMove());

    // Typing asks for the caret's place in the preview; arrow keys do not.
    p.editor()->perform(10, true);
    QTest::qWait(300);
    const int before = CountingBridge::cursorJumps;
    p.type("z");
    QTRY_COMPARE(CountingBridge::cursorJumps.load(), before + 1);
    QTest::keyClick(p.editor()->textView(), Qt::Key_Right);
    QTRY_COMPARE(view.caret().utf16(), qint64(12));
    QTest::qWait(50);
    QCOMPARE(CountingBridge::cursorJumps.load(), before + 1);

    // A click whose source has an empty path does nothing.
    BridgeApi clickApi = bridge.api;
    clickApi.jumpFromClick = &CountingBridge::click;
    BridgeApi::install(&clickApi);
    // The lookups run off the main thread; their answers come back to it.
    CountingBridge::clickPath = "";
    view.jumpFromPreviewClick(0, QPointF(10, 10));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(p.editor()->selection().location, 12);
    CountingBridge::clickPath = QFileInfo(p.folder.path("main.rnl")).canonicalFilePath().toUtf8();
    view.jumpFromPreviewClick(0, QPointF(10, 10));
    QTRY_COMPARE(p.editor()->selection().location, 3);
    QThreadPool::globalInstance()->waitForDone();
    BridgeApi::install(&bridge.api);

    // The detached preview, twice: the window and then the split's preview again.
    view.toggleDetachedPreview();
    QVERIFY(view.previewController().isDetached());
    QVERIFY(!view.previewPane());
    QVERIFY(view.detachedPreviewPane());
    QCOMPARE(view.previewController().window()->windowTitle(), QString::fromUtf8("main.rnl — Preview"));
    view.toggleDetachedPreview();
    QVERIFY(!view.previewController().isDetached());
    QVERIFY(view.previewPane());
    // Closed by the user, the detached window gives the preview back to the split.
    view.toggleDetachedPreview();
    view.previewController().window()->close();
    QTRY_VERIFY(!view.previewController().isDetached());
    QTRY_VERIFY(view.previewPane());

    // Not following: typing asks for nothing.
    view.toggleFollowCursor();
    p.type("w");
    QTest::qWait(50);
    QCOMPARE(CountingBridge::cursorJumps.load(), before + 1);
    view.toggleFollowCursor();

    // Closing the project window closes a detached preview.
    view.toggleDetachedPreview();
    QPointer<QWidget> detached = view.previewController().window();
    p.window->close();
    QVERIFY(!view.previewController().isDetached());
    QTRY_VERIFY(!detached);
  }

  void withNothingSelectedTheDetachedTitleIsTheFolders() {
    OpenProject p;
    QVERIFY(p.open());
    QTest::qWait(20);
    p.view().toggleDetachedPreview();
    QCOMPARE(p.view().previewController().window()->windowTitle(),
             QFileInfo(p.root()).fileName() + QString::fromUtf8(" — Preview"));
    // The user closes it: detached no more, on a later turn.
    p.view().previewController().window()->close();
    QTRY_VERIFY(!p.view().previewController().isDetached());
  }

  void aFailingMainFileAndAVanishingFolderKeepTheWindowWorking() {
    OpenProject p;
    p.folder.write("main.rnl", "#let x = (\n");
    QVERIFY(p.open());
    QVERIFY(p.settle("main.rnl"));
    QVERIFY(p.idle());
    QTRY_COMPARE(p.view().previewPane()->content(), PreviewPane::Content::failed);
    QVERIFY(!p.compiler().diagnostics().isEmpty());
    p.editor()->perform(0, true);
    p.type("y");
    QVERIFY(p.idle());
    QCOMPARE(p.view().previewPane()->content(), PreviewPane::Content::failed);

    // The folder goes while open: the window keeps the text and goes on editing and compiling.
    QVERIFY(QDir(p.folder.dir.path()).removeRecursively());
    QTest::qWait(700);  // the watcher's batch and the refresh
    p.type("z");
    QVERIFY(p.idle());
    QVERIFY(p.workspace().document.text().startsWith("yz#let"));
    p.window->close();
  }

  void theFindBarSearchesTheShownFileAndClosesWithIt() {
    OpenProject p;
    p.folder.write("main.rnl", "one two one\n");
    p.folder.write("notes.txt", "one\n");
    QVERIFY(p.open());
    QVERIFY(vorel_test::activate(p.window.get()));
    QVERIFY(p.settle("main.rnl"));
    ProjectWindowView& view = p.view();
    QVERIFY(view.findBar() && !view.findBar()->isVisible());
    p.editor()->textView()->setFocus();
    QTRY_VERIFY(p.editor()->textView()->hasFocus());
    QTest::keyClick(p.editor()->textView(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(view.findBar()->isVisible());
    QTRY_VERIFY(view.findBar()->findField()->hasFocus());
    QTest::keyClicks(view.findBar()->findField(), "one");
    QTRY_COMPARE(view.findBar()->matchLabel()->text(), QStringLiteral("1 of 2"));
    QTest::keyClick(view.findBar()->findField(), Qt::Key_Return);
    QTRY_COMPARE(view.findBar()->matchLabel()->text(), QStringLiteral("2 of 2"));
    QTest::keyClick(view.findBar()->findField(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(view.findBar()->matchLabel()->text(), QStringLiteral("1 of 2"));
    QCOMPARE(view.findBar()->findField()->text(), QStringLiteral("one"));
    // Another file closes the bar, and Shift+Return is no longer taken; the older-compiler
    // notice dismissed for this file may come back for the next.
    view.compatNotice().setDismissed(true);
    QVERIFY(p.select("notes.txt"));
    QTRY_VERIFY(!view.findBar()->isVisible());
    QVERIFY(!view.findBar()->monitoring());
    QVERIFY(!view.compatNotice().dismissed());

    // Find in Project opens a collapsed sidebar on its search tab, every time.
    view.model().setSidebarVisible(false);
    view.findInProject();
    QVERIFY(view.model().isSidebarVisible());
    QCOMPARE(view.model().selectedSidebarTab(), SidebarTab::search);
    const int tick = view.projectSearch().focusTick();
    view.findInProject();
    QCOMPARE(view.projectSearch().focusTick(), tick + 1);
  }

  void theSplitIgnoresPressesThatBarelyMove() {
    auto* editor = new QWidget;
    EditorSplitModel model;
    EditorPreviewSplit split(editor, model);
    split.setPreview(new QWidget);
    split.resize(1001, 400);
    split.show();
    QVERIFY(QTest::qWaitForWindowExposed(&split));
    QCOMPARE(editor->width(), 500);
    QCOMPARE(split.divider()->geometry(), QRect(500, 0, 1, 400));
    QCOMPARE(split.preview()->geometry(), QRect(501, 0, 500, 400));
    QWidget* area = split.dragArea();
    QCOMPARE(area->geometry(), QRect(500, 0, 19, 400));
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(at), area->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, {});
      QApplication::sendEvent(area, &event);
    };
    send(QEvent::MouseButtonPress, {12, 100}, Qt::LeftButton);  // over the preview, still the divider's
    send(QEvent::MouseMove, {20, 100}, Qt::LeftButton);
    QCOMPARE(model.fraction(), 0.5);
    send(QEvent::MouseMove, {-300, 100}, Qt::LeftButton);
    QCOMPARE(model.fraction(), 0.2);
    QCOMPARE(editor->width(), 320);
    send(QEvent::MouseButtonRelease, {-300, 100}, Qt::NoButton);
    // A share set on the model moves the panes, the preview keeping its 400 points.
    model.setFraction(0.7);
    QCOMPARE(editor->width(), 600);
    split.setPreview(nullptr);
    QTRY_COMPARE(editor->width(), 1001);
    QVERIFY(!split.dragArea()->isVisible());
  }
};

}  // namespace project_window_test

VOREL_WIDGET_TEST(project_window_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  project_window_test::ProjectWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "project_window_test.moc"

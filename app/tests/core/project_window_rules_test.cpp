// The project window's pure rules: what a file shows, the compile request, the switch freeze,
// the parked preview scrolls, the split widths and its drag, the export's names, compile and
// write, the editor's diagnostics, and the click jump through a stand-in bridge.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QCoreApplication>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/compile/bridge_api.h"
#include "core/compile/bridge_session.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_file.h"
#include "core/window/compile_request.h"
#include "core/window/editor_diagnostics.h"
#include "core/window/file_switch.h"
#include "core/window/pdf_export.h"
#include "core/window/source_jump.h"
#include "core/window/split_layout.h"
#include "core/window/window_content.h"
#include "temp_folder.h"

namespace project_window_rules_test {

QUrl file(const QString& path) { return QUrl::fromLocalFile(path); }

// Builds a request for a project rooted at /p with live view left at its default. The relative
// path just drops three characters, so "/p/ch/one.rnl" becomes "ch/one.rnl"; a URL outside /p
// would come out cut in the wrong place.
CompileRequestInputs inputs(const QUrl& selected, bool isText, const QUrl& locked = {}) {
  CompileRequestInputs in;
  in.selectedFileURL = selected;
  in.activeFileIsText = isText;
  in.lockedFileURL = locked;
  in.rootURL = file("/p");
  in.relativePath = [](const QUrl& url) { return url.path().mid(3); };
  // Names the file in its text, so an assertion can tell text fetched through this callback from
  // the editor text passed to buildCompileRequest.
  in.sourceText = [](const QUrl& url) { return QStringLiteral("disk of ") + url.fileName(); };
  in.backend = PreviewBackend::displayList;
  in.runelVersion = 2;
  return in;
}

// The stand-in bridge's record of one export or click.
struct BridgeLog {
  // QByteArray copies the C strings it is assigned, so the record stays readable after the bridge
  // call has returned.
  QByteArray root, main, source;
  bool previewNull = false;
  uint32_t version = 0;
  int frees = 0;
  int clicks = 0;
  bool answer = true;
  QByteArray clickPath;
};
// Global because the bridge table holds plain function pointers, which cannot carry a test's
// state. StandInBridge resets it on construction.
BridgeLog bridgeLog;

// Stands in for the export compile. It records its arguments and hands out a malloc'd buffer that
// the caller must give back through fakeFreePdf.
uint8_t* fakePdf(const char* root, const char* main, const char* source, const char* previewPath,
                 const char* previewSource, uint32_t version, size_t* length) noexcept {
  bridgeLog.root = root;
  bridgeLog.main = main;
  bridgeLog.source = source;
  // True only when both preview arguments are null; one of them alone would leave it false.
  bridgeLog.previewNull = !previewPath && !previewSource;
  bridgeLog.version = version;
  // The arguments are recorded before this, so a failed compile still shows what was asked. The
  // length is left untouched, so a caller must look at the pointer first.
  if (!bridgeLog.answer) return nullptr;
  auto* bytes = static_cast<uint8_t*>(std::malloc(4));
  // Four bytes with no terminating zero: a caller has to go by the length, not by strlen.
  std::memcpy(bytes, "%PDF", 4);
  *length = 4;
  return bytes;
}
void fakeFreePdf(uint8_t* buffer) noexcept {
  ++bridgeLog.frees;
  std::free(buffer);
}
// Answers a click with offset 9 and a copy of clickPath. strdup allocates with malloc, which is
// why fakeFreeString releases it with free.
bool fakeClick(uint64_t, uint32_t, float, float, uint32_t* offset, char** path) noexcept {
  // Counted before the answer is chosen, so lookups that fail count too, and a zero means the
  // bridge was not reached.
  ++bridgeLog.clicks;
  *path = nullptr;
  if (!bridgeLog.answer) return false;
  *offset = 9;
  *path = strdup(bridgeLog.clickPath.constData());
  return true;
}
void fakeFreeString(char* text) noexcept { std::free(text); }

// Installs a bridge table for the length of one test. The table is handed over by address, so this
// object has to outlive the bridge calls made through it, and the destructor withdraws the pointer
// before the member goes away.
class StandInBridge {
public:
  StandInBridge() {
    // Starts from the real table so the entries not replaced below keep their real functions.
    api_ = BridgeApi::real();
    api_.compileToPdfForExport = &fakePdf;
    api_.freePdfBuffer = &fakeFreePdf;
    api_.jumpFromClick = &fakeClick;
    api_.freeString = &fakeFreeString;
    BridgeApi::install(&api_);
    // Clears what an earlier test recorded. A test therefore has to set answer or clickPath after
    // building this object, or the values are lost.
    bridgeLog = BridgeLog{};
  }
  ~StandInBridge() { BridgeApi::install(nullptr); }

private:
  BridgeApi api_;
};

}  // namespace project_window_rules_test

using namespace project_window_rules_test;

// The mixed-case names check that extensions match whatever their letter case. A name without an
// extension, such as "notes", is unsupported rather than plain text.
TEST(WindowContent, TheNameDecidesWhatShows) {
  struct Row {
    const char* name;
    ActiveFileContent content;
    bool preview;
    bool plain;
  };
  const Row rows[] = {
      {"", ActiveFileContent::noFile, false, false},
      {"/p/Thesis.RNL", ActiveFileContent::editor, true, false},
      {"/p/readme.txt", ActiveFileContent::editor, false, true},
      {"/p/build.LOG", ActiveFileContent::editor, false, true},
      {"/p/runel.toml", ActiveFileContent::editor, false, true},
      {"/p/refs.BIB", ActiveFileContent::bibliography, false, false},
      {"/p/notes", ActiveFileContent::unsupported, false, false},
      {"/p/data.csv", ActiveFileContent::unsupported, false, false},
      {"/p/photo.png", ActiveFileContent::media, false, false},
      {"/p/Drawing.SVG", ActiveFileContent::media, false, false},
      {"/p/Scan.PDF", ActiveFileContent::pdf, false, false},
  };
  for (const Row& row : rows) {
    // An empty name stands for no selection and has to be an empty QUrl, not a file URL with an
    // empty path.
    const QUrl url = *row.name ? file(row.name) : QUrl();
    EXPECT_EQ(activeFileContent(url), row.content) << row.name;
    // The preview column is the combination of both rules: a file gets a preview only if it opens
    // in the editor and is a source as well. Text files such as readme.txt pass the first half and
    // fail the second.
    EXPECT_EQ(activeFileContent(url) == ActiveFileContent::editor && isPreviewSourceFile(url), row.preview) << row.name;
    EXPECT_EQ(isPlainTextFile(url), row.plain) << row.name;
  }
  EXPECT_TRUE(isMediaFile(file("/p/figure.svg")));
  EXPECT_TRUE(isMediaFile(file("/p/photo.JPG")));
  // A PDF has its own content kind, so it must not count as media too.
  EXPECT_FALSE(isMediaFile(file("/p/paper.pdf")));
  EXPECT_FALSE(isMediaFile(file("/p/notes")));
}

TEST(WindowContent, TitlesNameTheFileOrTheFolder) {
  // The root ends in a slash here, where QUrl::fileName() alone would give an empty name; the
  // title must still be "Book".
  EXPECT_EQ(projectWindowTitle({}, file("/home/u/Book/")), "Book");
  EXPECT_EQ(detachedPreviewTitle({}, file("/home/u/Book")), QString::fromUtf8("Book — Preview"));
  EXPECT_EQ(detachedPreviewTitle(file("/home/u/Book/ch/intro.rnl"), file("/home/u/Book")),
            QString::fromUtf8("intro.rnl — Preview"));
}

TEST(CompileRequest, TheTargetAndTheEditedFileDecideWhatCompiles) {
  const QUrl main = file("/p/main.rnl"), chapter = file("/p/ch/one.rnl");
  // Live preview off, no target, or a target that is not a source: nothing.
  CompileRequestInputs off = inputs(main, true);
  // The target is a valid source, so the switch alone accounts for the missing request.
  off.liveViewEnabled = false;
  EXPECT_FALSE(buildCompileRequest("x", off));
  EXPECT_FALSE(buildCompileRequest("x", inputs({}, false)));
  // Being text is not enough: the bibliography is editable, yet it cannot be compiled.
  EXPECT_FALSE(buildCompileRequest("x", inputs(file("/p/refs.bib"), true)));
  EXPECT_FALSE(buildCompileRequest("x", inputs(file("/p/photo.png"), false)));

  // The edited source alone.
  std::optional<PendingCompile> alone = buildCompileRequest("typed", inputs(main, true));
  ASSERT_TRUE(alone);
  // The editor's text is compiled, not "disk of main.rnl", so unsaved typing shows in the preview.
  EXPECT_EQ(alone->source, "typed");
  EXPECT_EQ(alone->mainRelativePath, "main.rnl");
  EXPECT_FALSE(alone->previewRelativePath);
  EXPECT_FALSE(alone->previewSource);
  EXPECT_EQ(alone->projectRoot, file("/p"));
  EXPECT_EQ(alone->backend, PreviewBackend::displayList);
  EXPECT_EQ(alone->runelVersion, 2u);

  // Locked to itself: still no preview fields.
  std::optional<PendingCompile> self = buildCompileRequest("typed", inputs(main, true, main));
  ASSERT_TRUE(self);
  EXPECT_FALSE(self->previewRelativePath);

  // Editing another file while locked: the edited file is main, the locked one the preview.
  std::optional<PendingCompile> other = buildCompileRequest("typed", inputs(chapter, true, main));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->mainRelativePath, "ch/one.rnl");
  // The typed text belongs to the selected chapter, so it has to travel with the main path.
  // Pairing it with the locked file would compile the wrong contents under that name.
  EXPECT_EQ(other->source, "typed");
  EXPECT_EQ(other->previewRelativePath, "main.rnl");
  // The editor does not hold the locked file, so its text comes from the sourceText callback.
  EXPECT_EQ(other->previewSource, "disk of main.rnl");

  // A locked source with a non-text file selected compiles the locked file as main, from its text.
  std::optional<PendingCompile> locked = buildCompileRequest("ignored", inputs(file("/p/photo.png"), false, main));
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->mainRelativePath, "main.rnl");
  // The text passed in is dropped because the selected photo has no editor text; the locked file
  // supplies its own through the callback.
  EXPECT_EQ(locked->source, "disk of main.rnl");
  EXPECT_FALSE(locked->previewRelativePath);
  EXPECT_FALSE(locked->previewSource);
}

// Each row is one switch with the state of the viewers it may reuse. Between two editor files
// nothing freezes; a cold viewer waits for its first render, while a warm one needs no freeze. The
// bibliography gets a grace freeze even when warm, and so does returning from it to an editor
// file.
TEST(FileSwitch, TheViewersDecideTheFreeze) {
  struct Row {
    const char* from;
    const char* to;
    bool warmViewer, warmBib;
    SwitchFreeze freeze;
    const char* line;
  };
  const Row rows[] = {
      {"", "/p/main.rnl", false, false, SwitchFreeze::grace, "🧊 gate 'main.rnl': grace(0) (cold/cross-branch, from 'nil')"},
      {"/p/a.rnl", "/p/b.txt", false, false, SwitchFreeze::none, "🧊 gate 'b.txt': SKIP (editor→editor)"},
      {"/p/a.rnl", "/p/b.rnl", false, false, SwitchFreeze::none, "🧊 gate 'b.rnl': SKIP (editor→editor)"},
      {"/p/a.rnl", "/p/paper.pdf", true, false, SwitchFreeze::none, "🧊 gate 'paper.pdf': SKIP (warm viewer)"},
      {"/p/a.rnl", "/p/paper.pdf", false, false, SwitchFreeze::firstRender, "🧊 gate 'paper.pdf': firstRender (cold)"},
      {"/p/a.rnl", "/p/fig.svg", false, false, SwitchFreeze::firstRender, "🧊 gate 'fig.svg': firstRender (cold)"},
      {"/p/a.rnl", "/p/refs.bib", false, true, SwitchFreeze::grace, "🧊 gate 'refs.bib': grace(0) (warm bib re-attach)"},
      {"/p/refs.bib", "/p/a.rnl", false, false, SwitchFreeze::grace, "🧊 gate 'a.rnl': grace(0) (cold/cross-branch, from 'refs.bib')"},
  };
  for (const Row& row : rows) {
    // An empty from becomes an empty QUrl, which the log line prints as 'nil'.
    const SwitchViewerDecision decision =
        switchViewer(*row.from ? file(row.from) : QUrl(), file(row.to), row.warmViewer, row.warmBib);
    EXPECT_EQ(decision.freeze, row.freeze) << row.to;
    // Compares the whole line, so a change to the log's wording has to be made in the rows as
    // well.
    EXPECT_EQ(decision.logLine, QString::fromUtf8(row.line));
  }
}

// Follows one fraction through two switches. Leaving a source parks its scroll under its URL, and
// entering a source loads that file's parked value into savedScrollFraction.
TEST(FileSwitch, SourcesParkTheirPreviewScroll) {
  PreviewSyncController sync;
  const QUrl a = file("/p/a.rnl"), b = file("/p/b.rnl"), pdf = file("/p/x.pdf");
  double current = 0.25;
  // Captures by reference, so assigning to current below acts as scrolling the preview.
  sync.currentScrollFraction = [&] { return std::optional<double>(current); };
  parkPreviewScroll(sync, a, b);
  EXPECT_EQ(sync.parkedScrollFractions.value(a.toString()), 0.25);
  // File b has not been left yet, so there is nothing parked to restore for it.
  EXPECT_FALSE(sync.savedScrollFraction);
  current = 0.75;
  parkPreviewScroll(sync, b, a);
  // 0.25 is the value parked for a in the first switch, not the 0.75 the preview shows while b is
  // being left.
  EXPECT_EQ(sync.savedScrollFraction, 0.25);
  EXPECT_EQ(sync.parkedScrollFractions.value(b.toString()), 0.75);
  // To a file that is not a source: the saved fraction stays; a preview with no answer parks nothing.
  sync.currentScrollFraction = [] { return std::optional<double>(); };
  parkPreviewScroll(sync, a, pdf);
  EXPECT_EQ(sync.savedScrollFraction, 0.25);
  // No answer must not overwrite the parked value with zero or remove it.
  EXPECT_EQ(sync.parkedScrollFractions.value(a.toString()), 0.25);
}

// With a width of 1001 and a divider of 1, 1000 remain. A share of 0.1 asks for 100 and is raised
// to 320, leaving 680; a share of 0.9 asks for 900 but stops at 600, so the preview keeps 400.
// With 720 left, both shares give 360 each. With 500 left the editor holds 320 and the preview
// gets 180, and with 299 the preview is 0 instead of negative.
TEST(SplitLayout, WidthsFollowTheShareWithinTheMinimums) {
  struct Row {
    double width, fraction, editor, preview;
  };
  const Row rows[] = {
      {1001, 0.5, 500, 500}, {1001, 0.1, 320, 680}, {1001, 0.9, 600, 400}, {721, 0.1, 360, 360},
      {721, 0.9, 360, 360},  {501, 0.5, 320, 180},  {300, 0.5, 320, 0},    {321, 0.5, 320, 0},
  };
  for (const Row& row : rows) {
    const SplitWidths widths = splitWidths(row.width, row.fraction, 1, true);
    EXPECT_EQ(widths.editor, row.editor) << row.width << " " << row.fraction;
    EXPECT_EQ(widths.divider, 1);
    EXPECT_EQ(widths.preview, row.preview) << row.width << " " << row.fraction;
  }
  // With the preview hidden the share is ignored and the divider's width goes to the editor too.
  const SplitWidths hidden = splitWidths(800, 0.1, 1, false);
  EXPECT_EQ(hidden.editor, 800);
  EXPECT_EQ(hidden.divider + hidden.preview, 0);
}

TEST(SplitLayout, ADragStartsAfterTenPointsAndClampsTheShare) {
  SplitDrag drag;
  EXPECT_FALSE(drag.move(600, 0, 1001, 1));  // no press
  drag.press(500, 100);
  // Nine points fall short of the threshold, sideways here and downwards in the next check, so a
  // shaky click does not resize anything.
  EXPECT_FALSE(drag.move(509, 100, 1001, 1));
  EXPECT_FALSE(drag.move(500, 109, 1001, 1));
  // Ten points start the drag. The share is the pointer's position over the width without the
  // divider: 510 / (1001 - 1) = 0.51.
  EXPECT_EQ(drag.move(510, 100, 1001, 1), 0.51);
  EXPECT_EQ(drag.move(505, 100, 1001, 1), 0.505);  // started: small moves count now
  // Positions beyond either edge are held to 0 and 1; the minimum widths are not applied here but
  // in splitWidths.
  EXPECT_EQ(drag.move(-50, 100, 1001, 1), 0.0);
  EXPECT_EQ(drag.move(5000, 100, 1001, 1), 1.0);
  // The width equals the divider, which leaves 1 - 1 = 0 to divide by, so the move has to give no
  // share.
  EXPECT_FALSE(drag.move(5, 100, 1, 1));  // no width beside the divider
  drag.release();
  // The release ends the drag, so even a move of 200 points from the old press gives nothing.
  EXPECT_FALSE(drag.move(700, 100, 1001, 1));
}

TEST(PdfExport, ThePanelOffersTheSourcesNameInItsFolder) {
  EXPECT_EQ(exportFileName(file("/p/chapters/intro.rnl")), "intro.pdf");
  EXPECT_EQ(exportFolder(file("/p/chapters/intro.rnl")), "/p/chapters");
  // Only the last suffix is replaced; earlier dots are part of the name.
  EXPECT_EQ(exportFileName(file("/p/a.b.rnl")), "a.b.pdf");
}

TEST(PdfExport, TheCompileTakesTheCapturedRequestAndReleasesTheBuffer) {
  StandInBridge bridge;
  BridgeSession& session = BridgeSession::shared();
  const quint64 owner = BridgeSession::newOwner();
  // Records a compile first, so the check for holder 0 below has an earlier state to clear.
  session.recordCompile(owner, PendingCompile{});
  const std::optional<QByteArray> bytes = compilePdfForExport({"= Title", "/p", "chapters/intro.rnl", 3});
  EXPECT_EQ(bytes, QByteArray("%PDF"));
  EXPECT_EQ(bridgeLog.main, "chapters/intro.rnl");
  EXPECT_EQ(bridgeLog.root, "/p");
  EXPECT_EQ(bridgeLog.source, "= Title");
  EXPECT_TRUE(bridgeLog.previewNull);
  EXPECT_EQ(bridgeLog.version, 3u);
  // One free for the one buffer handed out: zero would be a leak, two a double free.
  EXPECT_EQ(bridgeLog.frees, 1);
  // The preview's next query compiles its own document again.
  EXPECT_EQ(session.holder(), 0u);
  // The session is shared by the whole process, so the owner is taken out again before later tests
  // run.
  session.forget(owner);
  bridgeLog.answer = false;
  EXPECT_FALSE(compilePdfForExport({"x", "/p", "main.rnl", 0}));
  // Still 1: a null result is not passed to the free function.
  EXPECT_EQ(bridgeLog.frees, 1);
}

// writePdfFile returns an error message on failure and nothing on success, so EXPECT_FALSE here
// means the write worked.
TEST(PdfExport, AWriteReplacesTheFileOrLeavesNone) {
  vorel_test::TempFolder folder;
  const QString path = folder.path("out.pdf");
  folder.write("out.pdf", "old");
  EXPECT_FALSE(writePdfFile("%PDF-1.7", path));
  EXPECT_EQ(folder.read("out.pdf"), "%PDF-1.7");

  QDir().mkdir(folder.path("locked"));
  // Read and enter, but not write: no new file can be created in this folder, whether the target
  // or a temporary one.
  QFile::setPermissions(folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString blocked = folder.path("locked/out.pdf");
  if (!QFileInfo(folder.path("locked")).isWritable()) {  // root writes anywhere
    const std::optional<QString> error = writePdfFile("%PDF", blocked);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would fail
    // the check.
    EXPECT_TRUE(QDir(folder.path("locked")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  }
  // Gives the write permission back, without which the contents of this folder could not be
  // removed at cleanup.
  QFile::setPermissions(folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(exportNoPdfMessage(), QString::fromUtf8("The document couldn’t be compiled to PDF. Fix any errors and try again."));
  EXPECT_EQ(exportFailedTitle(), "Export Failed");
}

TEST(EditorDiagnostics, OnlyTheActiveFilesAndThoseOfNoFile) {
  auto diagnostic = [](const QString& message, const QString& path) {
    RunelBridge::Diagnostic d;
    d.message = message;
    // Without a path the URL stays empty, which marks a diagnostic that belongs to no file.
    if (!path.isEmpty()) d.fileURL = QUrl::fromLocalFile(path);
    return d;
  };
  const QList<RunelBridge::Diagnostic> all = {
      diagnostic("none", ""),
      diagnostic("dots", "/p/./ch/../main.rnl"),
      diagnostic("case", "/p/Main.rnl"),
      diagnostic("other", "/p/other.rnl"),
      diagnostic("plain", "/p/main.rnl"),
  };
  QStringList kept;
  for (const auto& d : diagnosticsForFile(all, file("/p/main.rnl"))) kept << d.message;
  // The input order is kept. "/p/./ch/../main.rnl" cleans to "/p/main.rnl" and matches, while
  // "/p/Main.rnl" is dropped because letter case counts.
  EXPECT_EQ(kept, QStringList({"none", "dots", "plain"}));
  kept.clear();
  for (const auto& d : diagnosticsForFile(all, QUrl())) kept << d.message;
  // With no active file an empty URL must not match everything: only the diagnostics without a
  // file remain.
  EXPECT_EQ(kept, QStringList({"none"}));
  // A precomposed é and e with a combining accent name one file.
  const QList<RunelBridge::Diagnostic> accents = {diagnostic("nfd", QString::fromUtf8("/p/re\xCC\x81sume\xCC\x81.rnl"))};
  EXPECT_EQ(diagnosticsForFile(accents, file(QString::fromUtf8("/p/r\xC3\xA9sum\xC3\xA9.rnl"))).size(), 1);
}

// A project whose main file the stand-in bridge names for every click, compiled by one owner.
struct ClickProject {
  StandInBridge bridge;
  vorel_test::TempFolder folder;
  QUrl root;
  quint64 owner = BridgeSession::newOwner();
  ClickProject() {
    folder.write("main.rnl", "= Title");
    root = QUrl::fromLocalFile(folder.dir.path());
    BridgeSession::shared().recordCompile(owner, PendingCompile{});
    // Set after the bridge member has reset the log. The path is absolute, inside the folder that
    // serves as the root.
    bridgeLog.clickPath = folder.path("main.rnl").toUtf8();
  }
  ~ClickProject() { BridgeSession::shared().forget(owner); }
};

TEST(SourceJump, OnlyPagesItCanAskAndFilesOfTheProject) {
  ClickProject project;
  vorel_test::TempFolder& folder = project.folder;
  const QUrl& root = project.root;
  const quint64 owner = project.owner;
  const std::optional<SourceJumpTarget> found = jumpFromPreviewClick(owner, 0, 10, 20, 0, root);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->offset, 9);
  // Compares canonical paths because the temporary folder may itself be reached through a symbolic
  // link.
  EXPECT_EQ(found->url.toLocalFile(), QFileInfo(folder.path("main.rnl")).canonicalFilePath());

  EXPECT_FALSE(jumpFromPreviewClick(owner, -1, 10, 20, 0, root));
  EXPECT_EQ(bridgeLog.clicks, 1);  // a negative page is never sent
  bridgeLog.clickPath = "";
  // The bridge reports success here, but with an empty path there is no file to open.
  EXPECT_FALSE(jumpFromPreviewClick(owner, 0, 10, 20, 0, root));
  vorel_test::TempFolder outside;
  outside.write("x.rnl", "x");
  bridgeLog.clickPath = outside.path("x.rnl").toUtf8();
  // The file exists, so it is its place outside the root that rules it out.
  EXPECT_FALSE(jumpFromPreviewClick(owner, 0, 10, 20, 0, root));
  bridgeLog.answer = false;
  EXPECT_FALSE(jumpFromPreviewClick(owner, 0, 10, 20, 0, root));
}

// A compile holds the session's lock for its whole run: the click's lookup waits for it on the
// pool, never on the caller's thread, and the answer arrives once the compile ends.
TEST(SourceJump, AClickDuringALongCompileDoesNotWaitOnTheCallersThread) {
  ClickProject project;
  const QUrl& root = project.root;
  const quint64 owner = project.owner;

  QSemaphore compiling, release;
  // A pool of its own keeps the blocked compile off the global pool. Declared after the
  // semaphores, it is destroyed before them, and its destructor waits for the task that uses them.
  QThreadPool compiles;
  compiles.start([&] {
    QMutexLocker hold(&BridgeSession::shared().lock());
    compiling.release();
    release.acquire();
  });
  // Waits until the worker really holds the lock; otherwise the click could get it first and the
  // test would prove nothing.
  compiling.acquire();
  QObject context;
  std::optional<SourceJumpTarget> answer;
  bool answered = false;
  requestJumpFromPreviewClick(&context, owner, 0, 10, 20, 0, root, [&](std::optional<SourceJumpTarget> target) {
    answered = true;
    answer = target;
  });
  // Returned while the compile still runs; nothing comes back until it ends.
  QCoreApplication::processEvents();
  EXPECT_FALSE(answered);
  // Zero shows that the lookup has not reached the bridge while the lock is held.
  EXPECT_EQ(bridgeLog.clicks, 0);
  release.release();
  // Polls for about a second at most (500 rounds of 2 ms). Events must be processed in each round,
  // since the answer is delivered through this thread's event loop.
  for (int i = 0; i < 500 && !answered; i++) {
    QThread::msleep(2);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(answered);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->offset, 9);

  // Gone before the answer: nothing is called.
  auto gone = std::make_unique<QObject>();
  bool called = false;
  requestJumpFromPreviewClick(gone.get(), owner, 0, 10, 20, 0, root, [&](std::optional<SourceJumpTarget>) { called = true; });
  // Destroyed before any events are processed, so an answer that is already queued must be dropped
  // as well.
  gone.reset();
  // Lets the lookup finish and then runs the event loop, so a wrongly delivered answer would show
  // up before the check.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

/*
 * Drives RunelCompiler with no real compile, thread or clock, by swapping in a bridge table, a
 * timer source and an executor that the test controls. A scheduled request puts a body into the
 * queue of Jobs; runNext() runs it, the body calls the static functions of Bridge, and the posted
 * outcome is then delivered to the compiler. The tests read back both the compiler's state and
 * what Bridge recorded. The fakes are declared before the compiler so that they are installed
 * first and destroyed last. Bridge's records are static, and constructing a Bridge is what clears
 * them between tests.
 */
#include "render/compile/runel_compiler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPdfDocument>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/compile/bridge_api.h"
#include "core/compile/bridge_session.h"
#include "core/compile/preview_perf_log.h"
#include "core/shell/timer_source.h"

namespace runel_compiler_test {

using Severity = RunelBridge::Diagnostic::Severity;

// A bridge that records what it was asked and answers what the test set.
struct Bridge {
  // The two flags keep a null preview argument apart from an empty one, since previewPath stores
  // "" for both.
  struct Call {
    std::string root, main, source;
    bool previewPathNull, previewSourceNull;
    std::string previewPath;
  };
  // The bridge table holds plain function pointers, which cannot carry an object, so the functions
  // below reach their state through statics.
  static inline std::vector<Call> calls;
  static inline std::vector<DiagnosticItemRecord> diagnostics;
  static inline QByteArray pdf;  // empty: a null buffer
  static inline size_t pages = 0;
  static inline int pdfFrees = 0;
  static inline int cancels = 0;
  static void cancel() noexcept { ++cancels; }

  // A null root or main is stored as the text "(null)", so comparing it with "" fails. The source
  // has no such check and must not be null.
  static void record(const char* root, const char* main, const char* source, const char* pp, const char* ps) {
    calls.push_back({root ? root : "(null)", main ? main : "(null)", source, pp == nullptr, ps == nullptr,
                     pp ? pp : ""});
  }
  static size_t compile(const char* root, const char* main, const char* source, const char* pp,
                        const char* ps) noexcept {
    record(root, main, source, pp, ps);
    return pages;
  }
  // The caller owns the returned buffer and gives it back through freePdf(), which counts the
  // returns. With no bytes set the result is null and *length is left unwritten.
  static uint8_t* compilePdf(const char* root, const char* main, const char* source, const char* pp,
                             const char* ps, uint32_t, size_t* length) noexcept {
    record(root, main, source, pp, ps);
    if (pdf.isEmpty()) return nullptr;
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(pdf.size())));
    std::memcpy(buffer, pdf.constData(), size_t(pdf.size()));
    *length = size_t(pdf.size());
    return buffer;
  }
  static void freePdf(uint8_t* buffer) noexcept {
    ++pdfFrees;
    std::free(buffer);
  }
  // Lends out the vector's own storage, which is why freeDiagnostics() has nothing to release. The
  // vector must not change while a result is in use.
  static DiagnosticsResult getDiagnostics(uint8_t) noexcept {
    return {diagnostics.empty() ? nullptr : diagnostics.data(), diagnostics.size(), 1};
  }
  static void freeDiagnostics(DiagnosticsResult) noexcept {}
  static size_t pageCount() noexcept { return pages; }
  static uint8_t pageSize(size_t, float* w, float* h) noexcept {
    *w = 595.28f;
    *h = 841.89f;
    return 1;
  }
  // The offset keeps a revision from being mistaken for the page index: page 2 reports 9.
  static uint64_t pageRevision(size_t page) noexcept { return page + 7; }

  Bridge() {
    calls.clear();
    diagnostics.clear();
    pdf.clear();
    pages = 0;
    pdfFrees = 0;
    cancels = 0;
    // Starting from the real table keeps the entries that are not replaced below callable.
    api = BridgeApi::real();
    api.cancelCompile = &cancel;
    api.compileInProject = &compile;
    api.compileToPdfInProject = &compilePdf;
    api.freePdfBuffer = &freePdf;
    api.getDiagnostics = &getDiagnostics;
    api.freeDiagnosticsResult = &freeDiagnostics;
    api.pageCount = &pageCount;
    api.pageSize = &pageSize;
    api.pageRevision = &pageRevision;
    previous = BridgeApi::install(&api);
  }
  // Puts the former table back while api still exists; members are destroyed after this body has
  // run.
  ~Bridge() { BridgeApi::install(previous); }
  BridgeApi api;
  const BridgeApi* previous;
};

// The record's text fields take a non-const pointer, but these point at string literals, so
// nothing may write to them or free them.
char* text(const char* value) { return const_cast<char*>(value); }
// The third field is the severity: 0 makes an error, the 1 in warning() a warning.
DiagnosticItemRecord error() { return {0, 1, 0, text("boom"), text("")}; }
DiagnosticItemRecord warning() { return {0, 1, 1, text("hm"), text("")}; }

// Timers that fire only when the test moves fake time on.
class FakeTimers final : public TimerSource {
public:
  // Destroying a timer takes it out of the live list, so whoever holds the handle cancels it by
  // letting go. The FakeTimers object must outlive its timers, because the destructor reaches back
  // into it.
  struct Timer : QObject {
    double due;
    // Turns null when the context object dies, and advance() then drops the timer without calling
    // it.
    QPointer<QObject> context;
    std::function<void()> fire;
    FakeTimers* owner;
    ~Timer() override { std::erase(owner->live, this); }
  };
  // Ownership goes to the caller; live keeps a bare pointer that the timer's destructor removes.
  std::unique_ptr<QObject> singleShot(int ms, QObject* context, std::function<void()> fire) override {
    auto timer = std::make_unique<Timer>();
    timer->due = now + ms;
    timer->context = context;
    timer->fire = std::move(fire);
    timer->owner = this;
    live.push_back(timer.get());
    return timer;
  }
  // Fires what falls due within the span, earliest first, and in order of creation when two are
  // due together. The list is searched again after each firing, so timers started by a callback
  // count too: from 0, advance(500) fires one due at 300, and if that starts a 100 ms timer, this
  // one fires at 400.
  void advance(double ms) {
    const double end = now + ms;
    for (;;) {
      Timer* next = nullptr;
      for (Timer* t : live)
        if (t->due <= end && (!next || t->due < next->due)) next = t;
      if (!next) break;
      // Time moves before the callback runs, so a timer started inside it is counted from this
      // moment and not from the start of the span.
      now = next->due;
      // Removed before firing, so the next search cannot pick it again even if its owner keeps the
      // handle.
      std::erase(live, next);
      if (next->context) next->fire();
      QCoreApplication::sendPostedEvents();
    }
    now = end;
  }
  FakeTimers() { previous = TimerSource::install(this); }
  // Never puts this object back as the source, since it is about to be gone.
  ~FakeTimers() { TimerSource::install(previous == this ? nullptr : previous); }
  double now = 0;
  std::vector<Timer*> live;
  TimerSource* previous;
};

// Compile bodies wait here until the test runs them; their return hop is delivered at once.
struct Jobs {
  std::deque<std::function<void()>> queue;
  // The executor holds a pointer to this object, so Jobs must outlive the compiler that was given
  // it.
  RunelCompiler::Executor executor() {
    return [this](std::function<void()> body) { queue.push_back(std::move(body)); };
  }
  // Runs the oldest body. On an empty queue the assertion records a failure and leaves this
  // function, but the calling test goes on.
  void runNext() {
    ASSERT_FALSE(queue.empty());
    auto body = std::move(queue.front());
    queue.pop_front();
    body();
    // A null receiver means all objects. Without this the outcome would stay posted, and the
    // compiler would neither take it nor start the waiting request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  }
};

// The sink points at this object, so the destructor must replace it with an empty one.
struct Lines {
  std::vector<QString> lines;
  Lines() {
    setPreviewPerfLogSink([this](const QString& line) { lines.push_back(line); });
  }
  ~Lines() { setPreviewPerfLogSink({}); }
  // Matches by prefix, so a label also counts lines whose label merely begins with it.
  int count(QStringView label) const {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString& l) { return l.startsWith(QStringLiteral("⏱PREV ") + label.toString()); }));
  }
};

// Root, main path and the preview fields stay unset; PassesEmptyRootAndMainButNullPreviewFields
// relies on that.
PendingCompile request(const char* source, PreviewBackend backend = PreviewBackend::smooth) {
  PendingCompile r;
  r.source = QString::fromUtf8(source);
  r.backend = backend;
  return r;
}

std::vector<std::string> sources() {
  std::vector<std::string> out;
  for (const auto& call : Bridge::calls) out.push_back(call.source);
  return out;
}

// A one-page PDF QtPdf reads.
QByteArray onePagePdf() {
  QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"};
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  // The cross-reference table needs the byte position of each object, so it is noted just before
  // the object is appended. The header is 9 bytes long, which puts object 1 at offset 9.
  for (qsizetype i = 0; i < objects.size(); ++i) {
    offsets.append(pdf.size());
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // Taken before the table is appended, because startxref must give the position of the word xref
  // itself.
  qsizetype xref = pdf.size();
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  // Table entries have a fixed width of 20 bytes: ten digits, padded with zeros, and the ten
  // characters after them. Offset 9 becomes 0000000009.
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(RunelCompilerSchedule, OnlyTheNewestWaitingRequestCompilesNext) {
  Bridge bridge;
  FakeTimers timers;
  Lines lines;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  std::vector<bool> compiling;
  QObject::connect(&compiler, &RunelCompiler::isCompilingChanged, [&] { compiling.push_back(compiler.isCompiling()); });

  compiler.schedule(request("first"));
  EXPECT_TRUE(compiler.inFlight());  // an idle request starts at once
  EXPECT_TRUE(compiler.isCompiling());
  EXPECT_EQ(jobs.queue.size(), 1u);
  EXPECT_EQ(lines.lines.front(), previewPerfLine(u"compile.enqueued", u"gen=1 backend=smooth inFlight=false", 0));

  // Each request replaces the one waiting before it. The queue stays at one body because the next
  // is handed to the executor after the running one has returned.
  for (const char* s : {"second", "third", "fourth"}) compiler.schedule(request(s));
  EXPECT_EQ(jobs.queue.size(), 1u);
  jobs.runNext();
  EXPECT_TRUE(compiler.isCompiling());
  EXPECT_EQ(jobs.queue.size(), 1u);
  jobs.runNext();
  EXPECT_FALSE(compiler.isCompiling());
  EXPECT_FALSE(compiler.inFlight());
  EXPECT_EQ(sources(), (std::vector<std::string>{"first", "fourth"}));
  EXPECT_EQ(compiling, (std::vector<bool>{true, true, false}));  // a chain never reads off
  // The generation counts requests, not compiles: four were scheduled and two ran.
  EXPECT_EQ(compiler.generation(), 4u);
}

TEST(RunelCompilerSchedule, ANewerRequestStopsTheRunningCompileAndDropsWhatItReturns) {
  Bridge bridge;
  FakeTimers timers;
  Lines lines;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  // With a page to show, an outcome accepted by mistake would raise displayListGeneration(), which
  // the checks below would notice.
  Bridge::pages = 1;
  compiler.schedule(request("first"));
  EXPECT_EQ(Bridge::cancels, 0);
  compiler.schedule(request("second"));
  EXPECT_EQ(Bridge::cancels, 1);
  // What the stopped compile returns is the bridge's last document, not the first request's.
  Bridge::diagnostics = {error()};
  jobs.runNext();
  EXPECT_TRUE(compiler.diagnostics().isEmpty());
  EXPECT_EQ(compiler.displayListGeneration(), 0u);
  EXPECT_EQ(lines.count(u"dropped(superseded)"), 1);
  Bridge::diagnostics = {warning()};
  jobs.runNext();
  EXPECT_EQ(compiler.diagnostics().size(), 1);
  EXPECT_EQ(compiler.displayListGeneration(), 1u);
  EXPECT_EQ(sources(), (std::vector<std::string>{"first", "second"}));
  // An idle service asks nothing to stop; a file switch stops what runs.
  compiler.schedule(request("third"));
  compiler.resetForFileSwitch();
  // One stop came from "second" and one from the switch. Scheduling "third" while idle added none,
  // or this would be 3.
  EXPECT_EQ(Bridge::cancels, 2);
  jobs.runNext();
  EXPECT_EQ(Bridge::cancels, 2);
}

TEST(RunelCompilerSchedule, AThousandRequestsDuringACompileCostOneSlot) {
  Bridge bridge;
  FakeTimers timers;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  compiler.schedule(request("0"));
  for (int i = 1; i <= 1000; ++i) compiler.schedule(request(std::to_string(i).c_str()));
  EXPECT_TRUE(compiler.hasPending());
  // The first run returns "0" and starts "1000"; the second runs that one and leaves nothing
  // behind.
  jobs.runNext();
  jobs.runNext();
  EXPECT_TRUE(jobs.queue.empty());
  EXPECT_EQ(sources(), (std::vector<std::string>{"0", "1000"}));
}

TEST(RunelCompilerSchedule, AFileSwitchDropsTheWaitingRequestAndTheRunningOutcome) {
  Bridge bridge;
  FakeTimers timers;
  Lines lines;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  // Both compiles return this error, so the empty list after the first run shows a dropped outcome
  // and not a compile without findings.
  Bridge::diagnostics = {error()};
  compiler.schedule(request("old"));
  compiler.schedule(request("old waiting"));
  compiler.resetForFileSwitch();
  EXPECT_EQ(compiler.previewState(), PreviewRenderState::compiling);
  compiler.schedule(request("new"));
  jobs.runNext();  // the old compile returns into the new file
  EXPECT_TRUE(compiler.diagnostics().isEmpty());
  EXPECT_FALSE(compiler.errorMessage());
  EXPECT_EQ(compiler.previewState(), PreviewRenderState::compiling);
  // A newer request is waiting as well, yet the switch is the reason that gets logged. The gen=1
  // below names the request that was dropped.
  EXPECT_EQ(lines.count(u"dropped(file switched)"), 1);
  EXPECT_TRUE(std::find(lines.lines.begin(), lines.lines.end(),
                        previewPerfLine(u"dropped(file switched)", u"gen=1", 0)) != lines.lines.end());
  jobs.runNext();
  EXPECT_EQ(sources(), (std::vector<std::string>{"old", "new"}));
  EXPECT_EQ(compiler.diagnostics().size(), 1);
}

TEST(RunelCompilerSchedule, DisplayedDiagnosticsSettleOneSecondAfterTheLastRequest) {
  Bridge bridge;
  FakeTimers timers;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  Bridge::diagnostics = {warning()};
  // Requests go out at 0, 500, up to 2500 ms, and each restarts the one-second wait. The loop ends
  // at 3000, so the list must still be empty at 3499 and filled at 3500.
  for (int edit = 0; edit < 6; ++edit) {
    compiler.schedule(request("text"));
    jobs.runNext();
    EXPECT_EQ(compiler.diagnostics().size(), 1);  // the editor follows every outcome
    timers.advance(500);
    EXPECT_TRUE(compiler.displayedDiagnostics().isEmpty()) << "edit " << edit;
  }
  timers.advance(499);
  EXPECT_TRUE(compiler.displayedDiagnostics().isEmpty());
  timers.advance(1);
  EXPECT_EQ(compiler.displayedDiagnostics().size(), 1);
  compiler.resetForFileSwitch();
  EXPECT_TRUE(compiler.displayedDiagnostics().isEmpty());
  timers.advance(5000);  // the switch cancelled the timer
  EXPECT_TRUE(compiler.displayedDiagnostics().isEmpty());
}

TEST(RunelCompilerSchedule, ErrorsKeepAGoodPreviewButFailAFreshFile) {
  Bridge bridge;
  FakeTimers timers;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  Bridge::pages = 1;
  compiler.schedule(request("good"));
  jobs.runNext();
  EXPECT_EQ(compiler.previewState(), PreviewRenderState::ready);
  // The page count stays at 1, so the failing compile still has a page to show and the state
  // remains ready.
  Bridge::diagnostics = {error()};
  compiler.schedule(request("bad"));
  jobs.runNext();
  EXPECT_EQ(compiler.previewState(), PreviewRenderState::ready);
  EXPECT_FALSE(compiler.errorMessage());  // the old pages come back
  EXPECT_EQ(compiler.displayListDocument().pages().size(), 1);

  compiler.resetForFileSwitch();
  // After the switch there are neither old pages nor new ones, which turns the same error into a
  // failure.
  Bridge::pages = 0;
  compiler.schedule(request("bad too"));
  jobs.runNext();
  EXPECT_EQ(compiler.previewState(), PreviewRenderState::failed);
  EXPECT_EQ(compiler.errorMessage(), QStringLiteral("Runel compilation failed"));
}

// The body is still queued when the compiler is destroyed. It runs and reaches the bridge all the
// same, so it must work on its own copy of the request, and its outcome must find out that the
// receiver is gone.
TEST(RunelCompilerSchedule, AnOutcomeAfterItsServiceWentIsDropped) {
  Bridge bridge;
  FakeTimers timers;
  Jobs jobs;
  auto compiler = std::make_unique<RunelCompiler>(jobs.executor());
  compiler->schedule(request("text"));
  compiler.reset();
  jobs.runNext();  // must not touch the gone service
  EXPECT_EQ(sources().size(), 1u);
}

TEST(RunelCompilerRun, PassesEmptyRootAndMainButNullPreviewFields) {
  Bridge bridge;
  for (PreviewBackend backend : allPreviewBackends()) {
    // The records pile up across calls, so they are cleared to let index 0 be the call just made.
    Bridge::calls.clear();
    RunelCompiler::compileAndDecode(request("x", backend));
    ASSERT_EQ(Bridge::calls.size(), 1u);
    EXPECT_EQ(Bridge::calls[0].root, "");
    EXPECT_EQ(Bridge::calls[0].main, "");
    EXPECT_TRUE(Bridge::calls[0].previewPathNull);
    EXPECT_TRUE(Bridge::calls[0].previewSourceNull);
  }
  PendingCompile full = request("x");
  full.projectRoot = QUrl::fromLocalFile("/p/q");
  full.mainRelativePath = "a.rnl";
  full.previewRelativePath = "b.rnl";
  full.previewSource = "";
  Bridge::calls.clear();
  RunelCompiler::compileAndDecode(full);
  EXPECT_EQ(Bridge::calls[0].root, "/p/q");
  EXPECT_EQ(Bridge::calls[0].main, "a.rnl");
  EXPECT_EQ(Bridge::calls[0].previewPath, "b.rnl");
  EXPECT_FALSE(Bridge::calls[0].previewSourceNull);  // an empty text is still a text
}

// A message needs both an error and nothing to show. What counts as something to show depends on
// the backend: pages for smooth, non-empty bytes for native even if they are broken, and for pdf
// bytes that load as a document.
TEST(RunelCompilerRun, MessagesFollowWhatCanBeShown) {
  Bridge bridge;
  const QString failed = QStringLiteral("Runel compilation failed");
  struct Case {
    const char* name;
    PreviewBackend backend;
    bool withError;
    size_t pages;
    QByteArray pdf;
    bool message;
  };
  const Case cases[] = {
      {"display list, errors, no document", PreviewBackend::displayList, true, 0, {}, true},
      {"smooth, errors, old document", PreviewBackend::smooth, true, 2, {}, false},
      {"smooth, warnings only", PreviewBackend::smooth, false, 0, {}, false},
      {"native, errors with bytes", PreviewBackend::native, true, 0, "%PDF-broken", false},
      {"native, errors without bytes", PreviewBackend::native, true, 0, {}, true},
      {"pdf, errors with unreadable bytes", PreviewBackend::pdf, true, 0, "not a pdf", true},
      {"pdf, warnings with unreadable bytes", PreviewBackend::pdf, false, 0, "not a pdf", false},
      {"pdf, errors with a good PDF", PreviewBackend::pdf, true, 0, onePagePdf(), false},
  };
  for (const Case& c : cases) {
    Bridge::diagnostics = {c.withError ? error() : warning()};
    Bridge::pages = c.pages;
    Bridge::pdf = c.pdf;
    Bridge::pdfFrees = 0;
    CompileOutcome outcome = RunelCompiler::compileAndDecode(request("x", c.backend));
    EXPECT_EQ(outcome.errorMessage.has_value(), c.message) << c.name;
    if (c.message) {
      EXPECT_EQ(*outcome.errorMessage, failed) << c.name;
    }
    EXPECT_EQ(outcome.pages.size(), qsizetype(c.backend == PreviewBackend::smooth ? c.pages : 0)) << c.name;
    EXPECT_EQ(outcome.pdfData.has_value(), c.backend == PreviewBackend::native && !c.pdf.isEmpty()) << c.name;
    // A buffer that was handed out is returned exactly once, also when its bytes cannot be read; a
    // null one is not returned at all.
    EXPECT_EQ(Bridge::pdfFrees, c.pdf.isEmpty() ? 0 : 1) << c.name;
  }
}

TEST(RunelCompilerRun, RejectedBytesKeepThePdfDocument) {
  Bridge bridge;
  FakeTimers timers;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  Bridge::pdf = onePagePdf();
  compiler.schedule(request("good", PreviewBackend::pdf));
  jobs.runNext();
  auto first = compiler.pdfDocument();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pageCount(), 1);
  EXPECT_EQ(first->thread(), QCoreApplication::instance()->thread());
  Bridge::pdf = "garbage";
  compiler.schedule(request("bad", PreviewBackend::pdf));
  jobs.runNext();
  // Compares the pointers: the very same document is kept, not an equal one loaded again.
  EXPECT_EQ(compiler.pdfDocument(), first);
  EXPECT_FALSE(compiler.errorMessage());

  Bridge::pdf = onePagePdf();
  compiler.schedule(request("native", PreviewBackend::native));
  jobs.runNext();
  // An outcome from the native backend lets go of the pdf backend's document and fills the render
  // document. Its generation is 1 because the two pdf compiles before did not touch it.
  EXPECT_FALSE(compiler.pdfDocument());
  EXPECT_EQ(compiler.renderGeneration(), 1u);
  EXPECT_EQ(compiler.renderDocument().pageSizes().size(), 1);
}

TEST(RunelCompilerRun, PagesCarrySizesRevisionsAndAMillionLoad) {
  Bridge bridge;
  Bridge::pages = 3;
  QList<DisplayPage> pages = loadDisplayListPages();
  ASSERT_EQ(pages.size(), 3);
  EXPECT_NEAR(pages[2].size.width(), 595.28, 0.01);
  EXPECT_NEAR(pages[2].size.height(), 841.89, 0.01);
  EXPECT_EQ(pages[2].revision, 9u);
  Bridge::pages = 1'000'000;
  EXPECT_EQ(loadDisplayListPages().size(), 1'000'000);

  DisplayListDocument document;
  // An empty page list is ignored both before and after a real one: the generation goes 0, 0, 1, 1
  // and the three pages stay.
  document.update({});
  EXPECT_EQ(document.generation(), 0u);
  document.update(pages);
  document.update({});
  EXPECT_EQ(document.generation(), 1u);
  EXPECT_EQ(document.pageSizes().size(), 3);
}

TEST(BridgeSessionReplay, AnotherWindowsFetchReplaysItsOwnRequest) {
  Bridge bridge;
  // The session is shared by the whole process, so the test forgets its owners again before it
  // checks that no holder is left.
  BridgeSession& session = BridgeSession::shared();
  const quint64 a = BridgeSession::newOwner(), b = BridgeSession::newOwner();
  session.recordCompile(a, request("window a"));
  session.recordCompile(b, request("window b"));
  Bridge::calls.clear();
  EXPECT_TRUE(session.ensureHolder(b));
  EXPECT_TRUE(Bridge::calls.empty());  // b's document is already there
  // The later recordCompile() made b the holder, so a's request has to be compiled again before
  // its pages can be fetched.
  EXPECT_TRUE(session.ensureHolder(a));
  EXPECT_EQ(sources(), (std::vector<std::string>{"window a"}));
  // An owner that has recorded no compile has nothing to replay, so the call reports failure.
  EXPECT_FALSE(session.ensureHolder(BridgeSession::newOwner()));
  session.forget(a);
  session.forget(b);
  EXPECT_EQ(session.holder(), 0u);

  // A compile records its service as the holder.
  FakeTimers timers;
  Jobs jobs;
  RunelCompiler compiler(jobs.executor());
  compiler.schedule(request("window c"));
  jobs.runNext();
  EXPECT_EQ(session.holder(), compiler.sessionOwner());
}

}  // namespace runel_compiler_test

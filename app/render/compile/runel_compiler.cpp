/*
 * Takes compile requests on the main thread, runs them one at a time on an executor and publishes
 * what comes back. schedule() fills a single waiting slot; startNextCompile() empties it and hands
 * the request to a worker, where compileAndDecode() runs under the bridge session's lock. A queued
 * call returns the outcome to finishCompile(), which applies or drops it and starts whatever
 * waits. The worker holds copies and a weak pointer that is followed only on the main thread.
 * Generation numbers label log lines, while the file epoch decides whether an outcome may be
 * shown.
 */
#include "render/compile/runel_compiler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <utility>

#include "core/compile/bridge_api.h"
#include "core/compile/uptime.h"
#include "core/compile/bridge_session.h"
#include "core/compile/preview_perf_log.h"
#include "core/shell/timer_source.h"

namespace {

const QString failedMessage = QStringLiteral("Runel compilation failed");

// A system-PDF document with the bytes and device it reads lazily, released in reverse order.
struct OwnedPdf {
  QByteArray bytes;
  QBuffer buffer;
  QPdfDocument document;
};

// Returns null for empty bytes and for a document that does not reach the Ready status, so a
// caller needs a single test.
std::shared_ptr<QPdfDocument> loadPdf(const QByteArray& bytes) {
  if (bytes.isEmpty()) return nullptr;
  auto owned = std::make_shared<OwnedPdf>();
  owned->bytes = bytes;
  // The buffer refers to the byte array in the same struct, so it must be the struct's own copy
  // and not the argument, which may be gone when pages are read later.
  owned->buffer.setBuffer(&owned->bytes);
  if (!owned->buffer.open(QIODevice::ReadOnly)) return nullptr;
  owned->document.load(&owned->buffer);
  if (owned->document.status() != QPdfDocument::Status::Ready) return nullptr;
  // Built on a compile thread, used on the main one.
  QThread* main = QCoreApplication::instance()->thread();
  // A QObject can only be pushed away from the thread it lives on, so both moves have to happen
  // here on the worker, before the result is handed over.
  owned->buffer.moveToThread(main);
  owned->document.moveToThread(main);
  // The pointer shows the document but shares ownership of the whole struct, so bytes and buffer
  // live as long as anyone holds the document.
  return std::shared_ptr<QPdfDocument>(owned, &owned->document);
}

std::optional<QByteArray> compileToPdf(const PendingCompile& request) {
  const BridgeApi& api = BridgeApi::current();
  CompileCStrings strings(request);
  size_t length = 0;
  uint8_t* buffer = api.compileToPdfInProject(strings.root(), strings.main(), strings.source(), strings.previewPath(),
                                              strings.previewSource(), request.runelVersion, &length);
  if (!buffer) return std::nullopt;
  // The bytes are copied before the bridge gets its buffer back; after freePdfBuffer that memory
  // must not be read.
  QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(length));
  api.freePdfBuffer(buffer);
  return bytes;
}

bool hasError(const QList<RunelBridge::Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const auto& d) { return d.severity == RunelBridge::Diagnostic::Severity::error; });
}

QString gen(quint64 generation) { return QStringLiteral("gen=%1").arg(generation); }

void runOnPool(std::function<void()> body) {
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool(QCoreApplication::instance());
    // The pool is static, so all services on the default executor share it, and the application
    // owns it. Even with two threads, the session lock in the compile body lets one compile
    // through at a time.
    made->setMaxThreadCount(2);
    return made;
  }();
  pool->start(std::move(body));
}

}  // namespace

RunelCompiler::RunelCompiler(Executor executor, QObject* parent)
    : QObject(parent),
      executor_(executor ? std::move(executor) : Executor(&runOnPool)),
      sessionOwner_(BridgeSession::newOwner()) {}

// A compile still running is not waited for; its outcome finds the weak pointer empty and goes
// unused.
RunelCompiler::~RunelCompiler() { BridgeSession::shared().forget(sessionOwner_); }

void RunelCompiler::schedule(PendingCompile request) {
  ++generation_;
  armDisplaySettleTimer();
  request.generation = generation_;
  request.fileEpoch = fileEpoch_;
  request.t0 = uptimeMs();
  // Copied out because the request is moved into the slot before the log line reads the backend.
  const PreviewBackend backend = request.backend;
  // A request already waiting is overwritten: with 5 running and 6 waiting, the arrival of 7 means
  // that 6 is never compiled.
  pending_ = std::move(request);
  previewPerfLog(
      u"compile.enqueued",
      [&] {
        return QStringLiteral("gen=%1 backend=%2 inFlight=%3")
            .arg(generation_)
            .arg(rawValue(backend), inFlight_ ? QStringLiteral("true") : QStringLiteral("false"));
      },
      0);
  if (!inFlight_) {
    startNextCompile();
    return;
  }
  // The running compile is useless now: it stops, and its outcome is not shown.
  cancelInFlight();
}

void RunelCompiler::cancelInFlight() {
  if (!inFlight_) return;
  superseded_ = true;
  BridgeApi::current().cancelCompile();
}

void RunelCompiler::startNextCompile() {
  if (!pending_) return;
  // The slot is emptied before the compile starts, so a request that arrives meanwhile has a place
  // to wait.
  PendingCompile request = std::move(*pending_);
  pending_.reset();
  inFlight_ = true;
  setIsCompiling(true);

  QPointer<RunelCompiler> weak(this);
  const quint64 owner = sessionOwner_;
  executor_([weak, owner, request] {
    const double t1 = uptimeMs();
    previewPerfLog(u"keystroke→offMain start", [&] { return gen(request.generation) + QStringLiteral(" (no debounce)"); },
                   t1 - request.t0);
    CompileOutcome outcome;
    {
      // Diagnostics and pages are fetched from the bridge after the compile, so the lock must span
      // both. Otherwise another window's compile could come between and its results be read as
      // this one's.
      QMutexLocker hold(&BridgeSession::shared().lock());
      outcome = compileAndDecode(request);
      BridgeSession::shared().recordCompile(owner, request);
    }
    const double t2 = uptimeMs();
    previewPerfLog(u"offMain.total", [&] { return gen(request.generation); }, t2 - t1);
    // The call is posted to the application rather than to this object, which may be deleted by
    // now. The weak pointer is tested on the main thread, where it cannot change during the test.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, outcome = std::move(outcome), request, t2] {
          previewPerfLog(u"offMain→main hop", {}, uptimeMs() - t2);
          if (weak) weak->finishCompile(outcome, request);
        },
        Qt::QueuedConnection);
  });
}

// A superseded outcome is dropped here only if a request waits and the file is the same; after a
// file switch apply() drops it by its epoch. The exchange comes first in the condition, so the
// flag is cleared in each case.
void RunelCompiler::finishCompile(const CompileOutcome& outcome, const PendingCompile& request) {
  // A compile asked to stop left the bridge's last document, or finished one that a newer request
  // replaces at once.
  if (std::exchange(superseded_, false) && pending_ && request.fileEpoch == fileEpoch_)
    previewPerfLog(u"dropped(superseded)", [&] { return gen(request.generation); }, 0);
  else
    apply(outcome, request);
  // Cleared before the next start, which sets it again. isCompiling_ stays true from one compile
  // to the next and falls only when nothing waits.
  inFlight_ = false;
  if (!pending_)
    setIsCompiling(false);
  else
    startNextCompile();
}

// The epoch rises first, so an outcome already on its way is outdated. The rendered documents are
// left alone and stay until the new file's outcome replaces them.
void RunelCompiler::resetForFileSwitch() {
  ++fileEpoch_;
  pending_.reset();
  cancelInFlight();
  diagnostics_.clear();
  Q_EMIT diagnosticsChanged();
  errorMessage_.reset();
  Q_EMIT errorMessageChanged();
  setPreviewState(PreviewRenderState::compiling);
  displaySettleTimer_.reset();
  displayedDiagnostics_.clear();
  Q_EMIT displayedDiagnosticsChanged();
}

void RunelCompiler::armDisplaySettleTimer() {
  // Dropping the old timer restarts the wait: with requests at 0 and 600 ms the settled copy is
  // made at 1600 ms, not at 1000.
  displaySettleTimer_.reset();
  displaySettleTimer_ = TimerSource::current().singleShot(1000, this, [this] {
    // The handle is this timer: release it after the call returns.
    auto fired = std::move(displaySettleTimer_);
    displayedDiagnostics_ = diagnostics_;
    Q_EMIT displayedDiagnosticsChanged();
    QMetaObject::invokeMethod(this, [fired = std::shared_ptr<QObject>(std::move(fired))] {}, Qt::QueuedConnection);
  });
}

CompileOutcome RunelCompiler::compileAndDecode(const PendingCompile& request) {
  CompileOutcome outcome;
  const double start = uptimeMs();
  switch (request.backend) {
    case PreviewBackend::displayList:
    case PreviewBackend::smooth: {
      // The display-list entry always uses the built-in compiler; the version does not apply.
      compileInProject(request);
      // The diagnostics belong to the bridge's latest compile, so they are read after it and
      // before the lock is released.
      outcome.diagnostics = RunelBridge::diagnostics(request.ignoreImportWarnings);
      outcome.pages = loadDisplayListPages();
      // The general message is set only if there are errors and nothing to show; with pages
      // present, the diagnostics alone report the errors.
      if (hasError(outcome.diagnostics) && outcome.pages.isEmpty()) outcome.errorMessage = failedMessage;
      break;
    }
    case PreviewBackend::native: {
      const double ta = uptimeMs();
      outcome.pdfData = compileToPdf(request);
      const double tb = uptimeMs();
      previewPerfLog(
          u"offMain.compilePDF(runel)",
          [&] { return QStringLiteral("bytes=%1").arg(outcome.pdfData ? outcome.pdfData->size() : 0); }, tb - ta);
      const double tc = uptimeMs();
      outcome.diagnostics = RunelBridge::diagnostics(request.ignoreImportWarnings);
      previewPerfLog(
          u"offMain.diagnostics", [&] { return QStringLiteral("n=%1").arg(outcome.diagnostics.size()); },
          uptimeMs() - tc);
      if (!outcome.pdfData && hasError(outcome.diagnostics)) outcome.errorMessage = failedMessage;
      break;
    }
    case PreviewBackend::pdf: {
      std::optional<QByteArray> bytes = compileToPdf(request);
      outcome.diagnostics = RunelBridge::diagnostics(request.ignoreImportWarnings);
      // Bytes that do not load leave the document null, which the next line treats like a compile
      // without a PDF.
      if (bytes) outcome.pdfDocument = loadPdf(*bytes);
      if (!outcome.pdfDocument && hasError(outcome.diagnostics)) outcome.errorMessage = failedMessage;
      break;
    }
  }
  // Milliseconds become seconds, and the time spent reading diagnostics and loading the document
  // is included.
  outcome.duration = (uptimeMs() - start) / 1000.0;
  return outcome;
}

void RunelCompiler::apply(const CompileOutcome& outcome, const PendingCompile& request) {
  if (request.fileEpoch != fileEpoch_) {
    previewPerfLog(u"dropped(file switched)", [&] { return gen(request.generation); }, 0);
    return;
  }
  diagnostics_ = outcome.diagnostics;
  Q_EMIT diagnosticsChanged();
  errorMessage_ = outcome.errorMessage;
  Q_EMIT errorMessageChanged();
  // Once a preview is ready, a compile with errors leaves it ready; failed is reached only from a
  // state that was not ready, such as the first compile after a file switch.
  if (!hasError(outcome.diagnostics))
    setPreviewState(PreviewRenderState::ready);
  else if (previewState_ != PreviewRenderState::ready)
    setPreviewState(PreviewRenderState::failed);

  switch (request.backend) {
    case PreviewBackend::displayList:
    case PreviewBackend::smooth:
      pdfDocument_.reset();
      Q_EMIT pdfDocumentChanged();
      displayListDocument_.update(outcome.pages);
      displayListGeneration_ = displayListDocument_.generation();
      Q_EMIT displayListGenerationChanged();
      break;
    case PreviewBackend::native: {
      pdfDocument_.reset();
      Q_EMIT pdfDocumentChanged();
      const double t = uptimeMs();
      renderDocument_.update(outcome.pdfData);
      previewPerfLog(
          u"apply.cgpdfDocCreate",
          [&] {
            return QStringLiteral("pages=%1 bytes=%2")
                .arg(renderDocument_.pageSizes().size())
                .arg(outcome.pdfData ? outcome.pdfData->size() : 0);
          },
          uptimeMs() - t);
      renderGeneration_ = renderDocument_.generation();
      Q_EMIT renderGenerationChanged();
      // Measured from t0, which schedule() set, so the time spent waiting for an earlier compile
      // counts too.
      previewPerfLog(u"TOTAL keystroke→published", [&] { return gen(request.generation); }, uptimeMs() - request.t0);
      break;
    }
    case PreviewBackend::pdf:
      // Without a new document the previous one stays and no signal is sent, so a failed compile
      // does not blank the view.
      if (outcome.pdfDocument) {
        pdfDocument_ = outcome.pdfDocument;
        Q_EMIT pdfDocumentChanged();
      }
      break;
  }
}

// The value is stored before the signal, so a slot that calls isCompiling() reads the new one.
void RunelCompiler::setIsCompiling(bool value) {
  isCompiling_ = value;
  Q_EMIT isCompilingChanged();
}

void RunelCompiler::setPreviewState(PreviewRenderState value) {
  previewState_ = value;
  Q_EMIT previewStateChanged();
}

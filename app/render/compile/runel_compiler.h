// RunelCompiler: one project window's compile service. It keeps at most one compile running and
// the newest request waiting, runs the compile off the main thread, and publishes the diagnostics,
// their settled copy (one second after the last request), the preview state and the documents of
// the four renderers. Every property signals on each assignment, equal values too. A file epoch
// tells outcomes of a file no longer edited apart. Main thread only, except compileAndDecode.
#pragma once

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "core/compile/display_list_document.h"
#include "core/compile/pending_compile.h"
#include "render/compile/runel_render_document.h"

class RunelCompiler : public QObject {
  Q_OBJECT
public:
  // Runs a compile body off the main thread; the default is a pool of its own.
  using Executor = std::function<void(std::function<void()>)>;

  explicit RunelCompiler(Executor executor = {}, QObject* parent = nullptr);
  ~RunelCompiler() override;

  // The project window's scheduling step: takes the request's inputs, numbers it, re-arms the
  // settle timer, makes it the waiting request and starts it when nothing runs; a running compile
  // is asked to stop, and what it returns is not shown.
  void schedule(PendingCompile request);
  // The edited file changed: the waiting request goes and a running compile's outcome will drop.
  void resetForFileSwitch();

  // The compile itself, on any thread: the bridge entries of the request's renderer.
  static CompileOutcome compileAndDecode(const PendingCompile& request);
  // Publishes an outcome unless its file is no longer edited.
  void apply(const CompileOutcome& outcome, const PendingCompile& request);

  const RunelRenderDocument& renderDocument() const { return renderDocument_; }
  quint64 renderGeneration() const { return renderGeneration_; }
  const DisplayListDocument& displayListDocument() const { return displayListDocument_; }
  quint64 displayListGeneration() const { return displayListGeneration_; }
  std::shared_ptr<QPdfDocument> pdfDocument() const { return pdfDocument_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  bool isCompiling() const { return isCompiling_; }
  const QList<RunelBridge::Diagnostic>& diagnostics() const { return diagnostics_; }
  const QList<RunelBridge::Diagnostic>& displayedDiagnostics() const { return displayedDiagnostics_; }
  PreviewRenderState previewState() const { return previewState_; }
  bool inFlight() const { return inFlight_; }
  bool hasPending() const { return pending_.has_value(); }
  quint64 fileEpoch() const { return fileEpoch_; }
  quint64 generation() const { return generation_; }
  quint64 sessionOwner() const { return sessionOwner_; }

Q_SIGNALS:
  void renderGenerationChanged();
  void displayListGenerationChanged();
  void pdfDocumentChanged();
  void errorMessageChanged();
  void isCompilingChanged();
  void diagnosticsChanged();
  void displayedDiagnosticsChanged();
  void previewStateChanged();

private:
  void startNextCompile();
  // Asks the bridge to stop the running compile, whose outcome is then dropped.
  void cancelInFlight();
  void finishCompile(const CompileOutcome& outcome, const PendingCompile& request);
  void armDisplaySettleTimer();
  void setIsCompiling(bool value);
  void setPreviewState(PreviewRenderState value);

  Executor executor_;
  quint64 sessionOwner_;  // this service's key in the bridge session
  RunelRenderDocument renderDocument_;
  quint64 renderGeneration_ = 0;
  DisplayListDocument displayListDocument_;
  quint64 displayListGeneration_ = 0;
  std::shared_ptr<QPdfDocument> pdfDocument_;
  std::optional<QString> errorMessage_;
  bool isCompiling_ = false;
  QList<RunelBridge::Diagnostic> diagnostics_;
  QList<RunelBridge::Diagnostic> displayedDiagnostics_;
  std::unique_ptr<QObject> displaySettleTimer_;
  PreviewRenderState previewState_ = PreviewRenderState::compiling;
  bool inFlight_ = false;
  bool superseded_ = false;
  std::optional<PendingCompile> pending_;
  quint64 fileEpoch_ = 0;
  quint64 generation_ = 0;
};

// The project window's holder of its compile service.
struct CompilerBox {
  std::unique_ptr<RunelCompiler> compiler = std::make_unique<RunelCompiler>();
};

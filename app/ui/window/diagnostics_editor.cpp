/*
 * Connects one editor adapter to a document model, the compiler and the settings. Text typed in
 * the editor goes to the document, whose textChanged signal then leads to onTextEdit with a start
 * time. A settings change or a new active file rebuilds the whole editor configuration, and
 * diagnostics are narrowed to the active file before they are passed on.
 */
#include "ui/window/diagnostics_editor.h"

#include <QVBoxLayout>

#include "core/compile/document_model.h"
#include "core/compile/uptime.h"
#include "core/editor/editor_log.h"
#include "core/settings/app_settings.h"
#include "core/window/editor_diagnostics.h"
#include "core/window/window_content.h"
#include "render/compile/runel_compiler.h"
#include "render/editor/editor_font.h"
#include "ui/window/code_editor_adapter.h"

// The editor's font comes from inputs_, since the parameter has been moved from by then; inputs_
// must therefore be declared before editor_.
DiagnosticsEditor::DiagnosticsEditor(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), editor_(new CodeEditorAdapter(editorFont(*inputs_.settings), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_);
  setFocusProxy(editor_);
  editor_->setCursor(Qt::IBeamCursor);
  DocumentModel* document = inputs_.document;
  editor_->onTextChange = [document](const QString& text) { document->setText(text); };
  editor_->onCursorChange = inputs_.onCursorChange;
  editor_->onFocusChange = inputs_.onFocusChange;
  connect(document, &DocumentModel::textChanged, this, &DiagnosticsEditor::documentTextDidChange);
  connect(inputs_.compiler, &RunelCompiler::diagnosticsChanged, this, &DiagnosticsEditor::refreshDiagnostics);
  connect(inputs_.settings, &AppSettings::changed, this, &DiagnosticsEditor::applySettings);
  applySettings();
  refreshDiagnostics();
}

// The URL is stored first because both the configuration and the diagnostics filter read it.
// Configuring before presenting means the new text arrives with its plain-text mode already set.
void DiagnosticsEditor::setActiveFile(const QUrl& url, std::shared_ptr<OpenDocument> document) {
  activeFileURL_ = url;
  applySettings();
  editor_->present(std::move(document));
  refreshDiagnostics();
}

void DiagnosticsEditor::refreshDiagnostics() {
  editor_->setDiagnostics(diagnosticsForFile(inputs_.compiler->diagnostics(), activeFileURL_));
}

void DiagnosticsEditor::applySettings() {
  const AppSettings& settings = *inputs_.settings;
  CodeEditorAdapter::Configuration c;
  c.font = editorFont(settings);
  // The pointer need only last for the configure() call, which dereferences it there.
  c.theme = &settings.editorTheme();
  c.animatedCaret = settings.animatedCaret();
  c.roundedSelection = settings.roundedSelection();
  c.showLineNumbers = settings.showLineNumbers();
  c.bracketMatchingImmediate = settings.bracketMatchingMode() == BracketMatchingMode::immediate;
  // With no active file the editor stays in source mode.
  c.plainText = !activeFileURL_.isEmpty() && isPlainTextFile(activeFileURL_);
  c.spellChecking = settings.spellChecking();
  c.vimMode = settings.vimMode();
  c.vimState = inputs_.vimState;
  c.workspaceRoot = inputs_.workspaceRoot;
  c.currentFileURL = activeFileURL_;
  editor_->configure(c);
}

void DiagnosticsEditor::documentTextDidChange(const QString& text) {
  // t0 is in seconds while uptimeMs() is in milliseconds, hence the factor below: a start at 5000
  // ms gives t0 = 5, and an end at 5004 ms gives 4 ms elapsed, above the 3 ms limit, so it is
  // logged.
  const double t0 = uptimeMs() / 1000;
  if (inputs_.onTextEdit) inputs_.onTextEdit(text, t0);
  if (!editorLogsOn()) return;
  const double elapsed = uptimeMs() - t0 * 1000;
  if (elapsed > 3.0) editorTimingLog(QStringLiteral("onChange(document.text)→onTextEdit"), elapsed);
}

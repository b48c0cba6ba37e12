/*
 * Turns the state of compiler, settings and window into one visible page of a stack: placeholder,
 * failure view or a renderer's screen. The connected signals and setFiles all end in the same
 * refresh, which works everything out again from the inputs instead of from what changed. It
 * settles the content first, drops a screen that no longer fits, has showScreen make a new one if
 * needed, then hands over the chrome and the document. Except for the PDF, generation numbers keep
 * repeated refreshes from handing over a document the screen already has.
 */
#include "ui/preview/preview_pane.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/preview/preview_file.h"
#include "core/settings/app_settings.h"
#include "render/compile/runel_compiler.h"
#include "ui/preview/preview_colors.h"
#include "ui/preview/preview_controller.h"
#include "ui/symbols/symbol_catalog.h"
#include "ui/widgets/wrapped_label.h"

namespace {

// Equal stretches above and below keep the items in the middle; the layout makes the parentless
// items children of the new view, which then owns them.
QWidget* centredColumn(QWidget* parent, int spacing, QList<QWidget*> items) {
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setSpacing(spacing);
  column->addStretch(1);
  for (QWidget* item : items) column->addWidget(item, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

// Changes one role in a copy of the label's own palette, so its other colours stay, and returns
// the same label so that a call can stand inside a list of items.
QLabel* styled(QLabel* made, int pixels, QFont::Weight weight, const QColor& colour) {
  QFont font;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  made->setFont(font);
  QPalette palette = made->palette();
  palette.setColor(QPalette::WindowText, colour);
  made->setPalette(palette);
  made->setAlignment(Qt::AlignCenter);
  return made;
}

QLabel* label(const QString& text, int pixels, QFont::Weight weight, const QColor& colour) {
  return styled(new QLabel(text), pixels, weight, colour);
}

}  // namespace

PreviewPane::PreviewPane(PreviewPaneInputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
  setMinimumSize(200, 120);
  stack_ = new QStackedLayout(this);
  const QPalette& colours = palette();

  auto* spinner = new QProgressBar;
  spinner->setRange(0, 0);  // indeterminate
  spinner->setTextVisible(false);
  spinner->setFixedWidth(32);
  placeholder_ = centredColumn(this, 8, {spinner, label(tr("Compiling…"), 13, QFont::Normal, secondaryLabelColor(colours))});

  QColor tertiary = primaryLabelColor(colours);
  tertiary.setAlphaF(0.3f);
  auto* triangle = new QLabel;
  triangle->setPixmap(QPixmap::fromImage(SymbolCatalog::image(u"exclamationmark.triangle", tertiary, 36, devicePixelRatioF())));
  QLabel* explanation = styled(new WrappedLabel(tr("Fix the errors in the document to see the preview.")), 12,
                               QFont::Normal, secondaryLabelColor(colours));
  explanation->setMaximumWidth(300);
  failureView_ = centredColumn(this, 10, {triangle, label(tr("Can’t render preview"), 13, QFont::DemiBold, primaryLabelColor(colours)), explanation});
  stack_->addWidget(placeholder_);
  stack_->addWidget(failureView_);

  RunelCompiler* compiler = inputs_.compiler;
  connect(compiler, &RunelCompiler::previewStateChanged, this, &PreviewPane::refresh);
  connect(compiler, &RunelCompiler::displayListGenerationChanged, this, &PreviewPane::refresh);
  connect(compiler, &RunelCompiler::renderGenerationChanged, this, &PreviewPane::refresh);
  connect(compiler, &RunelCompiler::pdfDocumentChanged, this, &PreviewPane::refresh);
  connect(inputs_.settings, &AppSettings::previewBackendChanged, this, &PreviewPane::refresh);
  connect(inputs_.settings, &AppSettings::runelVersionChanged, this, &PreviewPane::refresh);
  connect(inputs_.controller, &PreviewController::isDetachedChanged, this, &PreviewPane::refresh);
  // No signal announces the state the inputs are already in, so the first refresh is made by hand,
  // once the placeholder and the failure view are in the stack.
  refresh();
}

void PreviewPane::setFiles(PreviewPaneFiles files) {
  files_ = std::move(files);
  refresh();
}

std::optional<QUrl> PreviewPane::previewFileURL() const {
  return previewFileUrl(files_.lockedFileURL, files_.selectedFileURL);
}

// The callback holds copies of the file and the function, so it stays bound to the file of this
// moment; refresh builds a new one for the screen each time.
std::function<void()> PreviewPane::lockToggle() const {
  const std::optional<QUrl> file = previewFileURL();
  if (!file || !files_.toggleLock) return {};
  return [toggle = files_.toggleLock, url = *file] { toggle(url); };
}

void PreviewPane::refresh() {
  const RunelCompiler& compiler = *inputs_.compiler;
  std::optional<PreviewBackend> backend;
  switch (compiler.previewState()) {
    case PreviewRenderState::compiling:
      content_ = Content::compiling;
      break;
    case PreviewRenderState::failed:
      content_ = Content::failed;
      break;
    // A ready state does not promise a document for the chosen renderer: after a switch to native
    // with renderGeneration() still 0, the placeholder shows until renderGenerationChanged leads
    // back here.
    case PreviewRenderState::ready: {
      const PreviewBackend chosen = inputs_.settings->effectivePreviewBackend();
      const bool hasDocument = chosen == PreviewBackend::native ? compiler.renderGeneration() != 0
                               : chosen == PreviewBackend::pdf  ? compiler.pdfDocument() != nullptr
                                                                : compiler.displayListGeneration() != 0;
      content_ = hasDocument ? Content::screen : Content::compiling;
      if (hasDocument) backend = chosen;
      break;
    }
  }
  if (content_ != Content::screen || screenBackend_ != backend) {
    // Another renderer, or no screen: the next one starts afresh.
    if (screen_) {
      stack_->removeWidget(screen_);
      // Deletion waits for the event loop, so if this refresh was set off from one of the old
      // screen's own handlers, that handler can still return into a live object.
      screen_->deleteLater();
      screen_ = nullptr;
    }
    screenBackend_.reset();
  }
  if (content_ == Content::screen && !screen_) showScreen(*backend);
  if (screen_) {
    screen_->setChrome(inputs_.controller->isDetached(), isPreviewLocked(),
                       {inputs_.onToggleWindow, lockToggle(), inputs_.onExport});
    if (screenBackend_ == PreviewBackend::pdf) {
      screen_->setDocument(compiler.pdfDocument());
    } else if (screenBackend_ == PreviewBackend::native) {
      // A new screen starts at generation 0 and a document gets this far only with a nonzero one,
      // so a fresh screen is always filled: 0 against 5 sets it, and a later refresh with 5
      // against 5 skips it.
      if (screen_->generation() != compiler.renderGeneration())
        screen_->setDocument(&compiler.renderDocument(), compiler.renderGeneration());
    } else if (screen_->generation() != compiler.displayListGeneration()) {
      screen_->setDocument(&compiler.displayListDocument(), compiler.displayListGeneration());
    }
  }
  stack_->setCurrentWidget(content_ == Content::failed ? failureView_ : screen_ ? screen_ : placeholder_);
}

// Overwrites screen_, so refresh must have cleared the old one first. A backend other than the
// three tested gets the display-list screen.
void PreviewPane::showScreen(PreviewBackend backend) {
  const PreviewScreenInputs inputs{inputs_.onSourceClick, inputs_.previewSync, inputs_.controller, inputs_.settings};
  if (backend == PreviewBackend::native)
    screen_ = new VectorMainView(inputs, this);
  else if (backend == PreviewBackend::pdf)
    screen_ = new PDFMainView(inputs, this);
  else if (backend == PreviewBackend::smooth)
    screen_ = new SmoothMainView(inputs, this);
  else
    screen_ = new DisplayListMainView(inputs, this);
  screenBackend_ = backend;
  stack_->addWidget(screen_);
}

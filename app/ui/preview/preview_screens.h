// The preview screens of the display-list renderers: the toolbar row, a divider, and the
// renderer's preview view filling the rest. A screen owns the state the toolbar changes (zoom,
// fit lock, fit button, current page) and the magnification and scroll origin its view shows,
// and hands them to its view; it lives as long as the pane shows it, so the zoom and the scroll
// survive recompiles. The smooth and native screens also let the page text jump to a
// page, and while its field is open a click catcher over the preview takes the click that
// commits it. Main thread.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/preview/preview_toolbar.h"

class AppSettings;
class DisplayListDocument;
class DisplayListPreviewView;
class PDFKitView;
class PreviewController;
class QPdfDocument;
class PreviewState;
class RunelRenderDocument;
class SmoothPreviewView;
class VectorPreviewView;
struct PreviewSyncController;

// What the pane hands a screen when it makes it.
struct PreviewScreenInputs {
  std::function<void(qsizetype, QPointF)> onSourceClick;
  PreviewSyncController* syncController = nullptr;  // outlives the screen, or null
  PreviewController* controller = nullptr;          // must outlive the screen
  AppSettings* settings = nullptr;                  // must outlive the screen
};

class PreviewScreen : public QWidget {
  Q_OBJECT
public:
  PreviewState& state() const { return *state_; }
  PreviewToolbar* toolbar() const { return toolbar_; }
  QWidget* divider() const { return divider_; }

  void setChrome(bool isDetached, bool isLocked, PreviewToolbarActions actions);
  // The document is updated in place by the compile service; call again after each update.
  void setDocument(const DisplayListDocument* document, quint64 generation);
  // The native renderer's document, likewise updated in place.
  void setDocument(const RunelRenderDocument* document, quint64 generation);
  // The system viewer's document, a new object after each compile.
  void setDocument(std::shared_ptr<QPdfDocument> document);
  quint64 generation() const { return generation_; }

protected:
  PreviewScreen(const PreviewScreenInputs& inputs, bool pageControl, QWidget* parent);
  void setPreviewView(QWidget* view);
  virtual void documentChanged(const DisplayListDocument*) {}
  virtual void renderDocumentChanged(const RunelRenderDocument*) {}
  virtual void pdfDocumentChanged(const std::shared_ptr<QPdfDocument>&) {}
  // The click catcher over `view` while the page field is open, which commits the field.
  QWidget* makeClickCatcher(QWidget* view);

  PreviewState* state_;

private:
  PreviewToolbar* toolbar_;
  QWidget* divider_;
  quint64 generation_ = 0;
};

class DisplayListMainView : public PreviewScreen {
  Q_OBJECT
public:
  explicit DisplayListMainView(const PreviewScreenInputs& inputs, QWidget* parent = nullptr);
  DisplayListPreviewView* previewView() const { return view_; }

protected:
  void documentChanged(const DisplayListDocument* document) override;

private:
  DisplayListPreviewView* view_;
};

class SmoothMainView : public PreviewScreen {
  Q_OBJECT
public:
  explicit SmoothMainView(const PreviewScreenInputs& inputs, QWidget* parent = nullptr);
  SmoothPreviewView* previewView() const { return view_; }
  // Shown over the preview only while the page field is open.
  QWidget* clickCatcher() const { return clickCatcher_; }
  qsizetype scrollToPage() const { return scrollToPage_; }
  int scrollToPageTrigger() const { return scrollToPageTrigger_; }

protected:
  void documentChanged(const DisplayListDocument* document) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  SmoothPreviewView* view_;
  QWidget* clickCatcher_;
  qsizetype scrollToPage_ = 0;
  int scrollToPageTrigger_ = 0;
};

class VectorMainView : public PreviewScreen {
  Q_OBJECT
public:
  explicit VectorMainView(const PreviewScreenInputs& inputs, QWidget* parent = nullptr);
  VectorPreviewView* previewView() const { return view_; }
  // Shown over the preview only while the page field is open.
  QWidget* clickCatcher() const { return clickCatcher_; }

protected:
  void renderDocumentChanged(const RunelRenderDocument* document) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  VectorPreviewView* view_;
  QWidget* clickCatcher_;
  int scrollToPageTrigger_ = 0;
};

class PDFMainView : public PreviewScreen {
  Q_OBJECT
public:
  explicit PDFMainView(const PreviewScreenInputs& inputs, QWidget* parent = nullptr);
  PDFKitView* previewView() const { return view_; }

protected:
  void pdfDocumentChanged(const std::shared_ptr<QPdfDocument>& document) override;

private:
  PDFKitView* view_;
};

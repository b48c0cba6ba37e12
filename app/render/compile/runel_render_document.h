// RunelRenderDocument: the native renderer's document, the compiled PDF read by QtPdf with its
// page sizes (crop boxes, in points), a generation that grows by one with every successful update
// and the uptime of that update. Bytes that are absent, not a PDF, or a PDF without pages change
// nothing, so the preview keeps the last good PDF. Main thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <memory>
#include <optional>

class QPdfDocument;

class RunelRenderDocument {
public:
  RunelRenderDocument();
  ~RunelRenderDocument();
  RunelRenderDocument(const RunelRenderDocument&) = delete;
  RunelRenderDocument& operator=(const RunelRenderDocument&) = delete;

  void update(const std::optional<QByteArray>& pdfData);

  quint64 generation() const { return generation_; }
  const QList<QSizeF>& pageSizes() const { return pageSizes_; }
  // Milliseconds of monotonic time at the end of the last successful update; 0 before.
  double lastUpdateAtMs() const { return lastUpdateAtMs_; }
  // The document of the last successful update, or null. QtPdf reads its bytes lazily, so the
  // pointer also keeps them alive: a holder may draw from it after later updates.
  std::shared_ptr<QPdfDocument> pdf() const { return pdf_; }

private:
  quint64 generation_ = 0;
  QList<QSizeF> pageSizes_;
  double lastUpdateAtMs_ = 0;
  std::shared_ptr<QPdfDocument> pdf_;
};

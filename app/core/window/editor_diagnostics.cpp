/*
 * Filters diagnostics by comparing normalized local paths, keeping their order.
 */
#include "core/window/editor_diagnostics.h"

#include <QDir>

namespace {

QString standardPath(const QUrl& url) {
  return QDir::cleanPath(url.toLocalFile()).normalized(QString::NormalizationForm_C);
}

}  // namespace

QList<RunelBridge::Diagnostic> diagnosticsForFile(const QList<RunelBridge::Diagnostic>& all, const QUrl& active) {
  const QString target = active.isEmpty() ? QString() : standardPath(active);
  QList<RunelBridge::Diagnostic> kept;
  for (const RunelBridge::Diagnostic& diagnostic : all) {
    // A URL that is no local file gives an empty path; without the emptiness check, two unrelated
    // ones would match.
    if (diagnostic.fileURL.isEmpty() || (!target.isEmpty() && standardPath(diagnostic.fileURL) == target))
      kept.append(diagnostic);
  }
  return kept;
}

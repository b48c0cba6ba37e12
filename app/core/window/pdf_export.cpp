#include "core/window/pdf_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include "core/compile/bridge_api.h"
#include "core/compile/bridge_session.h"

QString exportFileName(const QUrl& source) {
  return QFileInfo(source.path()).completeBaseName() + QStringLiteral(".pdf");
}

QString exportFolder(const QUrl& source) { return QFileInfo(source.toLocalFile()).absolutePath(); }

std::optional<QByteArray> compilePdfForExport(const PdfExportRequest& request) {
  const QByteArray root = request.rootPath.toUtf8();
  const QByteArray main = request.mainPath.toUtf8();
  const QByteArray source = request.source.toUtf8();
  BridgeSession& session = BridgeSession::shared();
  QMutexLocker hold(&session.lock());
  const BridgeApi& api = BridgeApi::current();
  size_t length = 0;
  uint8_t* buffer = api.compileToPdfInProject(root.constData(), main.constData(), source.constData(), nullptr,
                                              nullptr, request.runelVersion, &length);
  // The bridge now holds the export's document: whoever asks next compiles theirs again.
  static const quint64 exportOwner = BridgeSession::newOwner();
  session.recordCompile(exportOwner, PendingCompile{});
  session.forget(exportOwner);
  if (!buffer) return std::nullopt;
  QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(length));
  api.freePdfBuffer(buffer);
  return bytes;
}

std::optional<QString> writePdfFile(const QByteArray& bytes, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

QString exportFailedTitle() { return QCoreApplication::translate("PdfExport", "Export Failed"); }

QString exportNoPdfMessage() {
  return QCoreApplication::translate("PdfExport",
                                     "The document couldn’t be compiled to PDF. Fix any errors and try again.");
}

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
  uint8_t* buffer = api.compileToPdfForExport(root.constData(), main.constData(), source.constData(), nullptr,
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
  // Unbuffered, so a short write (a full disk, a size limit) shows here: a buffered one is
  // flushed by commit, which then keeps the truncated file and reports success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
  // A short write says nothing; the write after it fails with the system's reason.
  for (qint64 written = 0; written < bytes.size();) {
    const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
    if (step <= 0) {
      const QString error = file.errorString();
      file.cancelWriting();
      return error;
    }
    written += step;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

QString exportFailedTitle() { return QCoreApplication::translate("PdfExport", "Export Failed"); }

QString exportNoPdfMessage() {
  return QCoreApplication::translate("PdfExport",
                                     "The document couldn’t be compiled to PDF. Fix any errors and try again.");
}

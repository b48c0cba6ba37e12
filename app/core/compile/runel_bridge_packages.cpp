/*
 * Forwards package calls to the bridge, turning Qt strings and lists into UTF-8 on the way in and
 * bridge-owned replies into QStrings on the way out.
 */
#include "core/compile/runel_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/compile/bridge_api.h"
#include "core/packages/package_library.h"

namespace RunelBridge {
namespace {

// Takes over the reply: its text is copied first, then the buffer goes back through the bridge's
// own freeString. Null becomes nullopt, while an empty reply stays a present, empty string.
std::optional<QString> replyText(char* reply) {
  if (!reply) return std::nullopt;
  QString text = QString::fromUtf8(reply);
  BridgeApi::current().freeString(reply);
  return text;
}

}  // namespace

void setLocalNamespaces(const QList<LocalNamespace>& namespaces) {
  QJsonArray array;
  for (const LocalNamespace& entry : namespaces)
    array.append(QJsonObject{{QStringLiteral("namespace"), entry.namespace_}, {QStringLiteral("path"), entry.path}});
  // An empty list is sent as "[]". The named array keeps the bytes alive while the bridge call
  // reads the raw pointer.
  const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
  BridgeApi::current().setLocalNamespaces(json.constData());
}

void loadPackageIndex() { BridgeApi::current().loadPackageIndex(); }

std::optional<QString> downloadPackage(const QString& specifier) {
  return replyText(BridgeApi::current().downloadPackage(specifier.toUtf8().constData()));
}

std::optional<QString> removePackage(const QString& path) {
  return replyText(BridgeApi::current().removePackage(path.toUtf8().constData()));
}

std::optional<QString> packageCacheDir() { return replyText(BridgeApi::current().packageCacheDir()); }

void registerCompatVersion(quint32 version, const QString& path) {
  BridgeApi::current().registerCompatVersion(version, path.toUtf8().constData());
}

void unregisterCompatVersion(quint32 version) { BridgeApi::current().unregisterCompatVersion(version); }

}  // namespace RunelBridge

/*
 * Decodes the stored list all or nothing: the value must be a byte array that holds a JSON array,
 * and each entry must give both strings, or the result is empty.
 */
#include "core/settings/package_library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/settings/defaults_store.h"

namespace PackageLibrary {

QList<LocalNamespace> loadLocalNamespaces() { return loadLocalNamespaces(DefaultsStore::standard()); }

QList<LocalNamespace> loadLocalNamespaces(const DefaultsStore& defaults) {
  QVariant data = defaults.object(QStringLiteral("settings.localNamespaces"));
  if (data.typeId() != QMetaType::QByteArray) return {};
  // Malformed JSON gives a null document, so the array test below covers parse errors too.
  QJsonDocument document = QJsonDocument::fromJson(data.toByteArray());
  if (!document.isArray()) return {};
  QList<LocalNamespace> out;
  for (const auto& item : document.array()) {
    // An entry that is not an object yields undefined values here, which fail the string test
    // below.
    QJsonValue name = item[QLatin1String("namespace")];
    QJsonValue path = item[QLatin1String("path")];
    // One malformed entry spoils the whole list, as a failed decode does.
    if (!name.isString() || !path.isString()) return {};
    out.append({name.toString(), path.toString()});
  }
  return out;
}

}  // namespace PackageLibrary

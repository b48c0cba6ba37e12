// The user's local package namespaces: folders whose packages are imported under a namespace of
// the user's choosing, kept in the settings as JSON data.
#pragma once

#include <QList>
#include <QString>

class DefaultsStore;

struct LocalNamespace {
  QString namespace_;  // the name used in imports
  QString path;        // the folder that holds the namespace's packages
  bool operator==(const LocalNamespace&) const = default;
};

namespace PackageLibrary {

// The namespaces stored as data under "settings.localNamespaces": a JSON array of objects with
// the strings "namespace" and "path". Empty when the key holds no data or the data does not
// decode as a whole. Any thread.
QList<LocalNamespace> loadLocalNamespaces();
QList<LocalNamespace> loadLocalNamespaces(const DefaultsStore& defaults);

}  // namespace PackageLibrary

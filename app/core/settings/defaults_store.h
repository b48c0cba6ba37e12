// DefaultsStore: the app's typed key-value store for the user's settings and switches, kept as
// one JSON file ($XDG_CONFIG_HOME/Vorel/defaults.json) or only in memory (tests).
//
// Values keep their type: Boolean (bool), integer (qlonglong), double, string (QString), data
// (QByteArray), array (QVariantList) and dictionary (QVariantMap) of these. The file is read once,
// when the store is made; after that memory is the truth and every change writes the whole file
// again through QSaveFile, so a crash never leaves half a file. In the file, data is an object
// with the single member "$data" holding Base64; a double keeps its fraction ("14.0").
//
// A file that cannot be read, is not a JSON object or is too large gives an empty store and one
// line "Vorel: ..." on standard error. Every member may be called from any thread.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class DefaultsStore {
public:
  // A store that lives only in memory and writes nothing.
  DefaultsStore();
  // A store over the file at `path`, read now.
  explicit DefaultsStore(const QString& path);
  ~DefaultsStore();
  DefaultsStore(const DefaultsStore&) = delete;
  DefaultsStore& operator=(const DefaultsStore&) = delete;

  // The process's store over standardPath(), made on first use and never released.
  static DefaultsStore& standard();
  // $XDG_CONFIG_HOME/Vorel/defaults.json, with ~/.config for an unset XDG_CONFIG_HOME.
  static QString standardPath();

  // The stored value, invalid when the key is absent.
  QVariant object(const QString& key) const;
  // The stored string; absent when the key is absent or holds another type.
  std::optional<QString> string(const QString& key) const;
  // The stored string array; absent when the value is not an array of strings only.
  std::optional<QStringList> stringArray(const QString& key) const;
  // A Boolean reading: true for true, a non-zero number or the text "true", "yes" or "1" in any
  // letter case; false for everything else, an absent key included.
  bool boolean(const QString& key) const;
  bool contains(const QString& key) const;

  // Stores `value` under `key` and writes the file. A value of a type the store cannot keep (or an
  // invalid QVariant) removes the key.
  void set(const QString& key, const QVariant& value);
  // Removes the key and writes the file, also when it was absent.
  void remove(const QString& key);

  // Counts set() and remove() calls, so tests can tell that a write happened.
  quint64 changeCount() const;

  // Reads one value in the file's JSON form ("true", "13", "[1, 2]", {"$data": "AAE="}); absent
  // when the text is no JSON value. Used by the program's --defaults-write switch.
  static std::optional<QVariant> parseValue(const QByteArray& json);

private:
  struct State;
  std::unique_ptr<State> state_;
};

/*
 * Keeps settings in a map guarded by a mutex and mirrors them to a JSON file. Loading runs from
 * readFile() through fromJson() into the map; a change runs through normalised() into the map and
 * then, if there is a path, through toJson() and writeFile(). Because both directions share the
 * two converters, readers meet the same small set of types whether a value came from the file or
 * from set(). Problems with the file are reported on standard error, not to the caller.
 */
#include "core/settings/defaults_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// The mutex guards values and changes. The path is set during construction and not changed
// afterwards.
struct DefaultsStore::State {
  QString path;  // empty: memory only
  mutable std::mutex mutex;
  QVariantMap values;
  quint64 changes = 0;
};

namespace {

// A settings file is a few kilobytes; anything this large was not written by the app.
constexpr qint64 max_file_bytes = 16 * 1024 * 1024;
// Values nest a few levels; deeper input is refused before the conversion recurses.
constexpr int max_depth = 64;

// Marks data inside JSON, which has no byte type. fromJson() and toJson() must use the same name,
// or stored data would come back as a dictionary.
const char data_member[] = "$data";

// The text is passed as an argument, not as the format, so a percent sign in a path is printed as
// it is.
void complain(const QString& text) { std::fprintf(stderr, "Vorel: %s\n", text.toLocal8Bit().constData()); }

// JSON to a stored value. False when the value nests too deeply; null and unreadable data give an
// invalid QVariant, which the caller drops.
bool fromJson(const Json& json, int depth, QVariant& out) {
  // The outermost value has depth 0, so depth 64 is still accepted and 65 is refused. One item
  // that is too deep fails the whole conversion, since the false result travels up through every
  // level.
  if (depth > max_depth) return false;
  switch (json.type()) {
    case Json::value_t::boolean: out = json.get<bool>(); return true;
    case Json::value_t::number_integer: out = qlonglong(json.get<std::int64_t>()); return true;
    // The parser gives non-negative whole numbers as unsigned, so a plain 14 arrives here and -3
    // in the case above. Up to 9223372036854775807 the value stays an integer; 9223372036854775808
    // no longer fits qlonglong and becomes a double.
    case Json::value_t::number_unsigned: {
      auto value = json.get<std::uint64_t>();
      if (value <= std::uint64_t(std::numeric_limits<qlonglong>::max())) out = qlonglong(value);
      else out = double(value);
      return true;
    }
    case Json::value_t::number_float: out = json.get<double>(); return true;
    case Json::value_t::string: {
      const auto& text = json.get_ref<const std::string&>();
      out = QString::fromUtf8(text.data(), qsizetype(text.size()));
      return true;
    }
    case Json::value_t::array: {
      QVariantList list;
      list.reserve(qsizetype(json.size()));
      for (const auto& item : json) {
        QVariant value;
        if (!fromJson(item, depth + 1, value)) return false;
        // Dropping an invalid item closes the gap: [1, null, 2] becomes [1, 2], so later items
        // move down one place.
        if (value.isValid()) list.append(value);
      }
      out = list;
      return true;
    }
    case Json::value_t::object: {
      // Both conditions matter: {"$data": "AAE="} becomes the two bytes 0 and 1, while an object
      // with a second member stays a dictionary. Malformed Base64 gives an invalid value, which is
      // dropped like null.
      if (json.size() == 1 && json.contains(data_member) && json[data_member].is_string()) {
        const auto& text = json[data_member].get_ref<const std::string&>();
        auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        out = decoded ? QVariant(*decoded) : QVariant();
        return true;
      }
      QVariantMap map;
      for (auto it = json.begin(); it != json.end(); ++it) {
        QVariant value;
        if (!fromJson(it.value(), depth + 1, value)) return false;
        if (value.isValid()) map.insert(QString::fromStdString(it.key()), value);
      }
      out = map;
      return true;
    }
    default: out = QVariant(); return true;
  }
}

// Passes the length explicitly, so a text containing a NUL character is not cut short.
std::string utf8(const QString& text) {
  QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// A stored value to JSON; absent for a type the store does not keep.
std::optional<Json> toJson(const QVariant& value, int depth) {
  if (depth > max_depth) return std::nullopt;
  switch (value.typeId()) {
    case QMetaType::Bool: return Json(value.toBool());
    // The narrower integers all widen to 64 bits, so an int and a qlonglong of the same value are
    // stored alike.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return Json(std::int64_t(value.toLongLong()));
    case QMetaType::ULongLong: {
      auto number = value.toULongLong();
      if (number <= std::uint64_t(std::numeric_limits<qlonglong>::max())) return Json(std::int64_t(number));
      return Json(double(number));
    }
    case QMetaType::Float:
    case QMetaType::Double: return Json(value.toDouble());
    case QMetaType::QString: return Json(utf8(value.toString()));
    case QMetaType::QByteArray: {
      QByteArray base64 = value.toByteArray().toBase64();
      Json object = Json::object();
      object[data_member] = std::string(base64.constData(), std::size_t(base64.size()));
      return object;
    }
    case QMetaType::QStringList: {
      Json array = Json::array();
      for (const auto& text : value.toStringList()) array.push_back(utf8(text));
      return array;
    }
    case QMetaType::QVariantList: {
      Json array = Json::array();
      for (const auto& item : value.toList()) {
        auto json = toJson(item, depth + 1);
        // Unlike a null read from JSON, an item of an unsupported type is not skipped: it makes
        // the whole list unstorable, and set() then removes the key. Dictionaries below behave the
        // same way.
        if (!json) return std::nullopt;
        array.push_back(std::move(*json));
      }
      return array;
    }
    case QMetaType::QVariantMap: {
      Json object = Json::object();
      const QVariantMap map = value.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) {
        auto json = toJson(it.value(), depth + 1);
        if (!json) return std::nullopt;
        object[utf8(it.key())] = std::move(*json);
      }
      return object;
    }
    default: return std::nullopt;
  }
}

// Stored values are what fromJson gives, so a value that survives a round trip is storable.
QVariant normalised(const QVariant& value) {
  auto json = toJson(value, 0);
  if (!json) return QVariant();
  QVariant out;
  if (!fromJson(*json, 0, out)) return QVariant();
  return out;
}

// The next change rewrites the whole file, so a file we cannot use is moved aside first: whatever
// the user had in it stays on disk to be mended by hand.
QString keptAside(const QString& path) {
  QString aside = path + QStringLiteral(".bad");
  // QFile::rename() does not overwrite an existing file, so an earlier copy has to go first. Only
  // the latest unusable file is therefore kept.
  QFile::remove(aside);
  if (!QFile::rename(path, aside)) return QStringLiteral("; it could not be moved aside and will be replaced");
  return QStringLiteral("; the file was kept as %1").arg(aside);
}

QVariantMap readFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) return {};
  if (QFileInfo(file).size() > max_file_bytes) {
    complain(QStringLiteral("%1 is larger than %2 bytes; using the default settings%3")
                 .arg(path)
                 .arg(max_file_bytes)
                 .arg(keptAside(path)));
    return {};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    complain(QStringLiteral("cannot read %1 (%2); using the default settings").arg(path, file.errorString()));
    return {};
  }
  // Asks for one byte more than the limit, so a file that grew after the size check, or reports no
  // true size, is still caught below without being read whole.
  QByteArray bytes = file.read(max_file_bytes + 1);
  file.close();
  if (bytes.size() > max_file_bytes) {
    complain(QStringLiteral("%1 is larger than %2 bytes; using the default settings%3")
                 .arg(path)
                 .arg(max_file_bytes)
                 .arg(keptAside(path)));
    return {};
  }
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw. It is
  // not an object, so the next test rejects it, as it does an empty file.
  Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  QVariant value;
  // The last test is needed because a file holding just {"$data": "AAE="} is a JSON object, yet
  // converts to bytes and not to a map.
  if (!json.is_object() || !fromJson(json, 0, value) || value.typeId() != QMetaType::QVariantMap) {
    // An empty file holds nothing worth keeping.
    QString aside = bytes.isEmpty() ? QString() : keptAside(path);
    complain(QStringLiteral("%1 is not a JSON object of settings; using the default settings%2").arg(path, aside));
    return {};
  }
  return value.toMap();
}

void writeFile(const QString& path, const QVariantMap& values) {
  auto json = toJson(values, 0);
  if (!json) return;  // set() keeps only storable values
  // The replace handler substitutes invalid UTF-8; the default handler would throw.
  std::string text = json->dump(2, ' ', false, Json::error_handler_t::replace);
  text += '\n';
  // On a first run the settings folder may not exist yet, and QSaveFile does not create it.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  // The target is replaced at commit(), so a failure in any of these steps leaves the previous
  // file in place. Memory keeps the new values, and the next change tries to write them all again.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
      !file.commit()) {
    complain(QStringLiteral("cannot write %1 (%2)").arg(path, file.errorString()));
  }
}

}  // namespace

DefaultsStore::DefaultsStore() : state_(std::make_unique<State>()) {}

DefaultsStore::DefaultsStore(const QString& path) : state_(std::make_unique<State>()) {
  state_->path = path;
  state_->values = readFile(path);
}

// Defined here because the header only declares State, and unique_ptr needs the complete type to
// delete it.
DefaultsStore::~DefaultsStore() = default;

DefaultsStore& DefaultsStore::standard() {
  // Not deleted, so code still running during exit can go on using it.
  static DefaultsStore* store = new DefaultsStore(standardPath());
  return *store;
}

QString DefaultsStore::standardPath() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored like an unset one; otherwise the file's place would
  // depend on the working directory.
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/Vorel/defaults.json");
}

// Returns a copy taken under the lock. The typed readers below go through here and take no lock
// themselves; the mutex is not recursive, so a method already holding it must not call this one.
QVariant DefaultsStore::object(const QString& key) const {
  std::lock_guard lock(state_->mutex);
  return state_->values.value(key);
}

std::optional<QString> DefaultsStore::string(const QString& key) const {
  QVariant value = object(key);
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

// One item of another type makes the whole result absent: ["a", 1] gives nothing, while an empty
// array gives an empty list.
std::optional<QStringList> DefaultsStore::stringArray(const QString& key) const {
  QVariant value = object(key);
  if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
  QStringList out;
  for (const auto& item : value.toList()) {
    if (item.typeId() != QMetaType::QString) return std::nullopt;
    out.append(item.toString());
  }
  return out;
}

bool DefaultsStore::boolean(const QString& key) const {
  QVariant value = object(key);
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong() != 0;
    // NaN compares unequal to 0, so it needs its own test to read as false.
    case QMetaType::Double: return value.toDouble() != 0 && !std::isnan(value.toDouble());
    case QMetaType::QString: {
      QString text = value.toString();
      return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
             text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    default: return false;
  }
}

bool DefaultsStore::contains(const QString& key) const {
  std::lock_guard lock(state_->mutex);
  return state_->values.contains(key);
}

void DefaultsStore::set(const QString& key, const QVariant& value) {
  QVariant stored = normalised(value);
  // The conversion above needs no shared state and stays outside the lock. The file is written
  // while the lock is held, so writes from two threads cannot land in the wrong order and leave
  // older values on disk.
  std::lock_guard lock(state_->mutex);
  if (stored.isValid()) state_->values.insert(key, stored);
  else state_->values.remove(key);
  ++state_->changes;
  if (!state_->path.isEmpty()) writeFile(state_->path, state_->values);
}

void DefaultsStore::remove(const QString& key) {
  std::lock_guard lock(state_->mutex);
  state_->values.remove(key);
  ++state_->changes;
  if (!state_->path.isEmpty()) writeFile(state_->path, state_->values);
}

quint64 DefaultsStore::changeCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->changes;
}

// Accepts any JSON value, where readFile() insists on an object. null parses but converts to an
// invalid value, so it is reported as absent, like a syntax error.
std::optional<QVariant> DefaultsStore::parseValue(const QByteArray& text) {
  Json json = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  QVariant value;
  if (!fromJson(json, 0, value) || !value.isValid()) return std::nullopt;
  return value;
}

/*
 * Reads the model and the class names through a replaceable reader function, each behind its own
 * once-flag, and isAvailable() checks that the two belong together.
 */
#include "core/palette/doodlex_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

DoodlexResources DoodlexResources::fromRoot(const QString& root) {
  // `root` is captured by value, since the reader outlives this call.
  return {[root](const QString& file) -> std::optional<QByteArray> {
    QFile in(root + u'/' + file);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = in.readAll();
    // readAll() reports no failure itself and may return part of the file, so the error state is
    // checked. An empty file gives empty bytes, not none.
    if (in.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
  }};
}

std::optional<QStringList> parseDoodlexClassNames(QByteArrayView bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
  // An empty array passes and gives an empty list, which isAvailable() then rejects.
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  QStringList names;
  for (const QJsonValue& value : document.array()) {
    if (!value.isString()) return std::nullopt;
    names.append(value.toString());
  }
  return names;
}

DoodlexStore::DoodlexStore(DoodlexResources resources) : resources_(std::move(resources)) {}

DoodlexStore& DoodlexStore::shared() {
  static DoodlexStore store(DoodlexResources::fromRoot(QStringLiteral(":/doodlex")));
  return store;
}

const std::optional<DoodlexModel>& DoodlexStore::model() {
  // model_ is written only inside this call, so the returned reference can be read from several
  // threads afterwards.
  std::call_once(modelOnce_, [this] {
    if (std::optional<QByteArray> bytes = resources_.read(QStringLiteral("DoodlexModel.tmpl")))
      model_ = DoodlexModel::parse(*bytes);
  });
  return model_;
}

const QStringList& DoodlexStore::classNames() {
  std::call_once(classesOnce_, [this] {
    if (std::optional<QByteArray> bytes = resources_.read(QStringLiteral("doodlex_classes.json")))
      classNames_ = parseDoodlexClassNames(*bytes).value_or(QStringList());
  });
  return classNames_;
}

bool DoodlexStore::isAvailable() {
  if (!model()) return false;
  const QStringList& names = classNames();
  // Scores are matched to names by position, so the counts must agree.
  return !names.isEmpty() && names.size() == model()->classCount();
}

// DoodlexStore: the recogniser's model and class-name list, each read from its resource on first
// use and kept, failed or not, for the store's life (the shared store's is the process's). Each is
// initialised once even when several threads ask first. The resources are found through
// DoodlexResources, so tests hand in their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

#include "core/palette/doodlex_model.h"

struct DoodlexResources {
  // The whole content of one resource file ("DoodlexModel.tmpl", "doodlex_classes.json"); none
  // when it is missing or unreadable.
  std::function<std::optional<QByteArray>(const QString& file)> read;

  // The files beneath `root`, a folder or a resource prefix (":/doodlex" holds the built-in ones).
  static DoodlexResources fromRoot(const QString& root);
};

// The class-name list of a resource's bytes: a JSON array of strings; none for anything else.
std::optional<QStringList> parseDoodlexClassNames(QByteArrayView bytes);

class DoodlexStore {
public:
  explicit DoodlexStore(DoodlexResources resources);
  DoodlexStore(const DoodlexStore&) = delete;
  DoodlexStore& operator=(const DoodlexStore&) = delete;

  // The built-in resources' store, one per process.
  static DoodlexStore& shared();

  const std::optional<DoodlexModel>& model();
  // Empty when the list is missing or malformed.
  const QStringList& classNames();
  // A model, and a non-empty class list naming exactly its classes; without a model the class
  // list is not read.
  bool isAvailable();

private:
  DoodlexResources resources_;
  std::once_flag modelOnce_;
  std::once_flag classesOnce_;
  std::optional<DoodlexModel> model_;
  QStringList classNames_;
};

// Making a new project's folder at the place the user chose: whatever is there goes to the Trash
// (deleted when the Trash refuses it), then the folder gets either an empty "main.rnl" or the
// template's scaffold, whose package is installed for the compiler. Nothing is undone after a
// failure, so a second attempt at the same place trashes the half-made folder first. Main thread.
#pragma once

#include <QString>
#include <optional>

#include "core/templates/template_store.h"

class FileOps;

namespace ProjectCreation {

struct Outcome {
  std::optional<QString> error;  // the system's message; nothing else was done after it
  QString entryFile;             // the file the project window selects first
};

// `templ` none: a blank project.
Outcome create(const QString& location, const std::optional<RunelTemplate>& templ, FileOps& ops,
               const QString& packages = TemplateStore::installedPackagesFolder());

}  // namespace ProjectCreation

#include "core/templates/project_creation.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "core/workspace/file_ops.h"

namespace ProjectCreation {

Outcome create(const QString& location, const std::optional<RunelTemplate>& templ, FileOps& ops,
               const QString& packages) {
  if (FileOps::exists(location) && ops.trash(location).error) {
    // No Trash, or one that refuses: the item is deleted, and only that failure is told.
    if (std::optional<QString> error = ops.remove(location)) return {std::move(error), {}};
  }
  const QDir folder(location);
  if (!templ) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(location).toStdString()), error);
    if (error) return {QString::fromStdString(error.message()), {}};
    const QString main = folder.filePath(QStringLiteral("main.rnl"));
    // A failure here leaves a project without its file, which the window shows as it is.
    if (!FileOps::exists(main)) {
      QFile file(main);
      (void)file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    return {std::nullopt, main};
  }
  if (std::optional<QString> error = TemplateStore::copyScaffold(*templ, location, packages)) return {std::move(error), {}};
  return {std::nullopt, QDir::cleanPath(folder.filePath(templ->entrypoint))};
}

}  // namespace ProjectCreation

// Adding a template from the package registry: the package of the preview namespace named by the
// user, fetched (HTTPS only, or plain HTTP to this machine for tests), unpacked with the archive
// check, checked to be a template, installed for the compiler and given a thumbnail. The user's
// template folder then holds it as NAME-VERSION. Main thread; the result arrives by callback.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/templates/template_store.h"

namespace TemplateStore {

// The registry the compiler downloads from (RUNEL_PACKAGE_REGISTRY), without a trailing "/".
QString packageRegistry();

enum class AddError { notFound, notATemplate, network, badName, extraction, fileSystem };

struct AddFailure {
  AddError error = AddError::network;
  QString text;  // the name, "name:version", a reason or the file system's message
  // What the user is shown.
  QString description() const;
};

struct AddResult {
  std::optional<RunelTemplate> templ;
  AddFailure failure;  // when there is no template
};

struct AddOptions {
  QString registry = packageRegistry();  // none makes every add fail
  QString userFolder = userTemplatesFolder();
  QString packagesFolder = installedPackagesFolder();
  int transferTimeoutMs = 30000;
  qint64 maxIndexBytes = qint64(64) << 20;
  qint64 maxArchiveBytes = qint64(128) << 20;
  // Draws a thumbnail for a template without one and calls back when it has finished, drawn or
  // not; the render layer's renderThumbnail. None leaves templates without one.
  std::function<void(const RunelTemplate&, std::function<void()>)> renderThumbnail;
};

// The version chosen when none is typed: the greatest, compared as lists of integers, the first
// of equals winning. None when no entry has the name; an index that is no JSON list has none.
std::optional<QString> latestVersionIn(const QByteArray& index, const QString& name);

// Adds `name` at `version` (the latest when blank) as typed.
void add(const QString& name, const QString& version, std::function<void(AddResult)> done, AddOptions options = {});

}  // namespace TemplateStore

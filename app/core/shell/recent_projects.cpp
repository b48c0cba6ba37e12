/*
 * Keeps a list of project folders, newest first, in memory and in the defaults. add, remove and
 * pruneMissing each build a new list and pass it to store, which replaces the old one, signals and
 * saves, even when nothing changed.
 */
#include "core/shell/recent_projects.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include "core/settings/defaults_store.h"

namespace {

// The path with "." and ".." resolved and no trailing slash; symbolic links are left alone.
QString standardizedPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

}  // namespace

// A missing key leaves the list empty. Stored entries are taken as they are; duplicates go at the
// next add.
RecentProjects::RecentProjects(DefaultsStore& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
  if (auto paths = defaults.stringArray(key())) {
    urls_.reserve(paths->size());
    for (const auto& path : *paths) urls_.append(QUrl::fromLocalFile(path));
  }
}

// Never deleted, so references to it stay valid until the process ends.
RecentProjects& RecentProjects::shared() {
  static RecentProjects* recent = new RecentProjects(DefaultsStore::standard());
  return *recent;
}

void RecentProjects::add(const QUrl& folder) {
  QList<QUrl> candidates;
  candidates.reserve(urls_.size() + 1);
  candidates.append(QUrl::fromLocalFile(standardizedPath(folder)));
  // The new folder comes first, so its older entry is the duplicate dropped below: adding /b/ to
  // /a, /b gives /b, /a.
  candidates.append(urls_);
  QList<QUrl> kept;
  QSet<QString> seen;
  for (const auto& url : candidates) {
    QString path = standardizedPath(url);
    if (seen.contains(path)) continue;
    seen.insert(path);
    kept.append(url);
    if (kept.size() == maxCount) break;
  }
  store(std::move(kept));
}

void RecentProjects::remove(const QUrl& folder) {
  QString path = standardizedPath(folder);
  QList<QUrl> kept;
  for (const auto& url : urls_) {
    if (standardizedPath(url) != path) kept.append(url);
  }
  store(std::move(kept));
}

void RecentProjects::pruneMissing() {
  QList<QUrl> kept;
  for (const auto& url : urls_) {
    if (QFileInfo::exists(url.toLocalFile())) kept.append(url);
  }
  store(std::move(kept));
}

void RecentProjects::store(QList<QUrl> urls) {
  urls_ = std::move(urls);
  // Slots called directly run before the save, so the new list is in urls_ but not yet in the
  // defaults.
  Q_EMIT urlsChanged();
  QVariantList paths;
  paths.reserve(urls_.size());
  for (const auto& url : urls_) {
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    paths.append(path);
  }
  defaults_.set(key(), paths);
}

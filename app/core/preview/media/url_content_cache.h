// URLContentCache<T>: ready viewers by file URL, each trusted while its file's stamp is the one
// read when it was inserted, in least-recently-used order. Insertion never evicts: only a stale
// lookup, a trim (which keeps the pinned URLs and `capacity` others) and an explicit removal do.
// After a remap onto a URL already listed, `order` may list a URL twice; every step allows that.
// Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

#include "core/preview/media/viewer_cache_log.h"
#include "core/workspace/file_stamp.h"

// The file's stamp (modification time to the nanosecond, size, inode); absent when unreadable.
std::optional<FileStamp> fileModificationDate(const QUrl& url);

using UrlMapping = std::function<std::optional<QUrl>(const QUrl&)>;

template <typename T>
class URLContentCache {
public:
  URLContentCache(int capacity, QString label, std::function<void(const QUrl&)> onEvict = {})
      : capacity_(capacity), label_(std::move(label)), onEvict_(std::move(onEvict)) {}

  // The value while the file is unchanged (now the most recent); a stale entry is dropped.
  std::optional<T> lookup(const QUrl& url) {
    auto found = entries_.find(url);
    if (found == entries_.end()) {
      if (viewerCacheLogging())
        viewerCacheLog(prefix() + QStringLiteral(" MISS '") + url.fileName() + QStringLiteral("' (no entry; cached: ") +
                       fileNameListText(order_) + QLatin1Char(')'));
      return std::nullopt;
    }
    const std::optional<FileStamp> now = fileModificationDate(url);
    if (now == found->mtime) {
      touch(url);
      return found->value;
    }
    if (viewerCacheLogging())
      viewerCacheLog(prefix() + QStringLiteral(" MISS '") + url.fileName() + QStringLiteral("' (mtime changed: ") +
                     optionalStampText(found->mtime) + QStringLiteral(" → ") + optionalStampText(now) +
                     QLatin1Char(')'));
    remove(url);
    return std::nullopt;
  }

  void insert(T value, const QUrl& url) {
    entries_.insert(url, Slot{std::move(value), fileModificationDate(url)});
    touch(url);
    if (viewerCacheLogging())
      viewerCacheLog(prefix() + QStringLiteral(" cached '") + url.fileName() + QStringLiteral("' (") +
                     QString::number(entries_.size()) + QStringLiteral(" entries)"));
  }

  void remove(const QUrl& url) {
    if (!entries_.remove(url)) return;
    order_.removeAll(url);
    if (viewerCacheLogging()) viewerCacheLog(prefix() + QStringLiteral(" dropped '") + url.fileName() + QLatin1Char('\''));
    if (onEvict_) onEvict_(url);
  }

  void touch(const QUrl& url) {
    order_.removeAll(url);
    order_.append(url);
  }

  // Removes the least recently used unpinned entries down to `capacity` of them.
  void trim(const QSet<QUrl>& keeping) {
    QList<QUrl> unpinned;
    for (const QUrl& url : std::as_const(order_))
      if (!keeping.contains(url)) unpinned.append(url);
    for (qsizetype i = 0; unpinned.size() - i > capacity_; ++i) remove(unpinned[i]);
  }

  // Moves the entries of moved or renamed files to their new URLs, stamps unchanged.
  void remapKeys(const UrlMapping& mapping) {
    const QList<QUrl> keys = entries_.keys();
    for (const QUrl& key : keys) {
      const std::optional<QUrl> moved = mapping(key);
      if (!moved) continue;
      auto found = entries_.find(key);
      if (found == entries_.end()) continue;
      Slot slot = std::move(*found);
      entries_.erase(found);
      entries_.insert(*moved, std::move(slot));
      for (QUrl& listed : order_)
        if (listed == key) listed = *moved;
    }
  }

  bool contains(const QUrl& url) const { return entries_.contains(url); }
  qsizetype size() const { return entries_.size(); }
  const QList<QUrl>& order() const { return order_; }
  int capacity() const { return capacity_; }

private:
  struct Slot {
    T value;
    std::optional<FileStamp> mtime;
  };

  QString prefix() const { return QStringLiteral("📦 ") + label_; }

  QHash<QUrl, Slot> entries_;
  QList<QUrl> order_;
  int capacity_;
  QString label_;
  std::function<void(const QUrl&)> onEvict_;
};

// RecentProjects: the project folders opened lately, most recent first, at most ten, stored as
// plain paths under "recentProjectPaths". The list is read once, as stored (duplicates and all,
// until the next add); after that memory is the truth and every change is written at once.
// Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class DefaultsStore;

class RecentProjects : public QObject {
  Q_OBJECT

public:
  // Loads the list from `defaults`, which must outlive the object; writes nothing.
  explicit RecentProjects(DefaultsStore& defaults, QObject* parent = nullptr);

  // The process's list over DefaultsStore::standard(), made on first use and never released.
  static RecentProjects& shared();

  static constexpr int maxCount = 10;
  static QString key() { return QStringLiteral("recentProjectPaths"); }

  // File URLs of the folders, index 0 the most recent.
  const QList<QUrl>& urls() const { return urls_; }

  // Puts the folder first, drops any other entry for the same folder ("." and ".." resolved) and
  // keeps the first ten.
  void add(const QUrl& folder);
  // Drops every entry for the folder; stores the list even when nothing was dropped.
  void remove(const QUrl& folder);
  // Drops the entries whose path no longer exists; stores the list even when nothing was dropped.
  void pruneMissing();

Q_SIGNALS:
  void urlsChanged();

private:
  void store(QList<QUrl> urls);

  DefaultsStore& defaults_;
  QList<QUrl> urls_;
};

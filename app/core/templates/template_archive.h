// Unpacking a downloaded template archive (gzip-compressed tar) without trusting it. GNU tar
// refuses ".." members and writes through no link it has just made, but it keeps links that point
// anywhere and exits 0 over them, so the archive is listed and checked first, unpacked into a
// fresh hidden folder beside the destination, walked without following links, and only then
// renamed into place. Anything refused or failed leaves no folder. Main thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace TemplateStore {

struct ArchiveLimits {
  qint64 maxEntries = 20000;
  qint64 maxBytes = qint64(512) << 20;  // all members' sizes together
};

// Checks a listing of `tar -tv --numeric-owner`, one member a line: only files and folders, no
// ".." and no absolute name, within the limits. An incomplete listing counts too, so a check can
// stop a long listing early.
class ArchiveListingCheck {
public:
  explicit ArchiveListingCheck(ArchiveLimits limits = {}) : m_limits(limits) {}
  // Feeds more of the listing; false once something is refused.
  bool add(const QByteArray& bytes);
  // False when refused or when a last line was left unfinished.
  bool finish();
  bool refused() const { return m_refused; }

private:
  bool line(const QByteArray& text);
  ArchiveLimits m_limits;
  QByteArray m_pending;
  qint64 m_entries = 0;
  qint64 m_bytes = 0;
  bool m_refused = false;
};

// True when `folder` holds only plain files (one link each) and folders, looked at without
// following any link.
bool holdsOnlyFilesAndFolders(const QString& folder);

// Unpacks `archive` so that its members become the contents of `destination`, which must not
// exist; `done(true)` on success. Runs "/usr/bin/tar" as child processes, so the caller's event
// loop keeps running.
void unpackArchive(const QString& archive, const QString& destination, std::function<void(bool)> done,
                   ArchiveLimits limits = {});

}  // namespace TemplateStore

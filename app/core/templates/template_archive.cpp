/*
 * Unpacks a gzipped tar archive with two runs of the system's tar. The first only lists the
 * entries, and ArchiveListingCheck judges that output as it arrives; the second starts once the
 * whole listing has passed and extracts into a hidden staging folder. That folder is walked on
 * disk and then renamed to the destination. The signal handlers share one Unpacking object, whose
 * finish cleans up after a failure and reports the result once.
 */
#include "core/templates/template_archive.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace TemplateStore {
namespace {

const QString kTar = QStringLiteral("/usr/bin/tar");

// The listing's fields before the name: mode, owner/group, size, date, time.
constexpr int kFieldsBeforeName = 5;

QProcessEnvironment tarEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // GNU tar reads extra options from TAR_OPTIONS; the listing's layout needs the C locale.
  environment.remove(QStringLiteral("TAR_OPTIONS"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  return environment;
}

bool plainTree(const QByteArray& path) {
  DIR* dir = ::opendir(path.constData());
  if (dir == nullptr) return false;
  bool plain = true;
  while (dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    const QByteArray child = path + '/' + name;
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link is refused as a link rather than judged
    // by its target.
    if (::lstat(child.constData(), &info) != 0) {
      plain = false;
    } else if (S_ISDIR(info.st_mode)) {
      plain = plainTree(child);
    } else {
      // A second link to a file would let the package reach a file outside it.
      plain = S_ISREG(info.st_mode) && info.st_nlink == 1;
    }
    // Leaves the loop instead of returning, so that the directory is still closed.
    if (!plain) break;
  }
  ::closedir(dir);
  return plain;
}

void removeFolder(const QString& folder) {
  // An empty path means the current directory to QDir, so without this test a failure before
  // staging exists would delete the working folder.
  if (!folder.isEmpty()) QDir(folder).removeRecursively();
}

// One unpacking: the listing, then the extraction into `staging`, then the walk and the rename.
struct Unpacking {
  QString archive;
  QString destination;
  // Empty whenever there is no staging folder to remove: before it is made, after mkdir fails and
  // after the rename.
  QString staging;
  ArchiveListingCheck check;
  std::function<void(bool)> done;
  bool ended = false;

  void finish(bool ok) {
    if (ended) return;
    ended = true;
    // The staging folder is gone before the callback hears of the failure.
    if (!ok) removeFolder(staging);
    done(ok);
  }
};

QProcess* startTar(const QStringList& arguments) {
  // The process has no parent, so the handlers must release it with deleteLater. It is returned
  // unstarted so that the caller can connect them first.
  auto* process = new QProcess;
  process->setProcessEnvironment(tarEnvironment());
  process->setProgram(kTar);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  return process;
}

void extract(const std::shared_ptr<Unpacking>& unpacking) {
  // Hidden, so the catalogue never lists a half-unpacked folder.
  const QFileInfo target(unpacking->destination);
  // The staging folder sits beside the destination, so the final rename stays within one parent
  // folder; the UUID keeps parallel unpackings apart. For "/p/pkg" it is "/p/.pkg." and the UUID.
  unpacking->staging = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                       QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (!QDir().mkdir(unpacking->staging)) {
    // Cleared so that finish does not remove a folder this run did not create.
    unpacking->staging.clear();
    return unpacking->finish(false);
  }
  QProcess* process = startTar({QStringLiteral("-x"), QStringLiteral("-z"), QStringLiteral("-f"), unpacking->archive,
                                QStringLiteral("-C"), unpacking->staging, QStringLiteral("--no-same-owner"),
                                QStringLiteral("--no-same-permissions")});
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::errorOccurred, process, [process, unpacking](QProcess::ProcessError error) {
    // Only a failed start is handled here, because finished never follows it. After a crash
    // finished does arrive, and cleaning up is left to that handler.
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    unpacking->finish(false);
  });
  QObject::connect(process, &QProcess::finished, process, [process, unpacking](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status != QProcess::NormalExit || code != 0) return unpacking->finish(false);
    // The listing was only tar's description; this checks what was really written, before it
    // becomes visible at the destination.
    if (!holdsOnlyFilesAndFolders(unpacking->staging)) return unpacking->finish(false);
    // Fails when something appeared at the destination meanwhile; that is left as it is.
    if (!QDir().rename(unpacking->staging, unpacking->destination)) return unpacking->finish(false);
    unpacking->staging.clear();
    unpacking->finish(true);
  });
  process->start();
}

}  // namespace

bool ArchiveListingCheck::add(const QByteArray& bytes) {
  if (m_refused) return false;
  // Output arrives in arbitrary pieces, so a piece may end in the middle of a line. Complete lines
  // are judged now and the rest waits in m_pending for the next call.
  m_pending += bytes;
  qsizetype start = 0;
  for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
    if (!line(m_pending.mid(start, end - start))) {
      m_refused = true;
      m_pending.clear();
      return false;
    }
    start = end + 1;
  }
  m_pending.remove(0, start);
  return true;
}

bool ArchiveListingCheck::finish() {
  if (m_refused) return false;
  // Leftover text without a line feed means the listing was cut short, which counts as a refusal.
  if (!m_pending.isEmpty()) m_refused = true;
  return !m_refused;
}

bool ArchiveListingCheck::line(const QByteArray& text) {
  // Folders count as entries too, and exactly maxEntries of them still pass.
  if (++m_entries > m_limits.maxEntries) return false;
  // Files and folders only: no links of either kind, devices or pipes.
  if (text.isEmpty() || (text[0] != '-' && text[0] != 'd')) return false;
  qsizetype at = 0;
  QByteArray size;
  for (int field = 0; field < kFieldsBeforeName; ++field) {
    while (at < text.size() && text[at] == ' ') ++at;
    const qsizetype begin = at;
    while (at < text.size() && text[at] != ' ') ++at;
    // Text must follow each field, so after the loop at stands on the space before the name. In
    // "-rw-r--r-- 0/0 120", then date, time and name, field 2 is the size, 120.
    if (at == begin || at >= text.size()) return false;
    if (field == 2) size = text.mid(begin, at - begin);
  }
  bool number = false;
  const qint64 bytes = size.toLongLong(&number);
  if (!number || bytes < 0) return false;
  // The limit applies to the sum of the unpacked sizes, not to each file.
  m_bytes += bytes;
  if (m_bytes > m_limits.maxBytes) return false;
  // Just one space is skipped, so a name that itself begins with spaces is kept whole.
  const QByteArray name = text.mid(at + 1);
  if (name.isEmpty() || name.startsWith('/')) return false;
  // Only a whole piece counts: "a/../b" is refused, while "a..b" passes.
  for (const QByteArray& piece : name.split('/')) {
    if (piece == "..") return false;
  }
  return true;
}

bool holdsOnlyFilesAndFolders(const QString& folder) { return plainTree(QFile::encodeName(folder)); }

void unpackArchive(const QString& archive, const QString& destination, std::function<void(bool)> done,
                   ArchiveLimits limits) {
  // The handlers' captures keep this object alive after the function returns, while tar may still
  // be running.
  auto unpacking = std::make_shared<Unpacking>();
  unpacking->archive = archive;
  unpacking->destination = destination;
  unpacking->check = ArchiveListingCheck(limits);
  unpacking->done = std::move(done);
  // Absolute names as stored, so that a leading "/" is seen rather than quietly dropped.
  QProcess* listing = startTar({QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("-z"),
                                QStringLiteral("-f"), archive, QStringLiteral("--numeric-owner"),
                                QStringLiteral("--absolute-names"), QStringLiteral("--quoting-style=escape")});
  listing->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(listing, &QProcess::readyReadStandardOutput, listing, [listing, unpacking] {
    // A refused listing stops at once: a gzip bomb is never read to its end.
    if (!unpacking->check.add(listing->readAllStandardOutput())) listing->kill();
  });
  QObject::connect(listing, &QProcess::errorOccurred, listing, [listing, unpacking](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    listing->deleteLater();
    unpacking->finish(false);
  });
  QObject::connect(listing, &QProcess::finished, listing, [listing, unpacking](int code, QProcess::ExitStatus status) {
    listing->deleteLater();
    // Takes in what is still buffered; finish must come after it, or a last line not yet read
    // would be missed.
    unpacking->check.add(listing->readAllStandardOutput());
    if (!unpacking->check.finish() || status != QProcess::NormalExit || code != 0) return unpacking->finish(false);
    extract(unpacking);
  });
  listing->start();
}

}  // namespace TemplateStore

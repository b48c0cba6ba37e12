/*
 * Keeps the state of compiler versions as one bit per version, plus progress and the last error.
 * Each setter emits its own signal and then the general changed(), even when the value stays the
 * same.
 */
#include "core/compile/compiler_version_store.h"

#include "core/compile/runel_version_store.h"

QList<RunelVersion> CompilerVersionStore::downloaded() const {
  QList<RunelVersion> versions;
  for (RunelVersion version : allRunelVersions())
    if (isDownloaded(version)) versions.append(version);
  return versions;
}

// The one instance is the derived store, handed out as its base.
CompilerVersionStore& CompilerVersionStore::shared() { return RunelVersionStore::shared(); }

void CompilerVersionStore::setDownloaded(const QList<RunelVersion>& versions) {
  // Starts from zero, so versions missing from the list become not downloaded; latest is skipped
  // and never gets a bit.
  downloaded_ = 0;
  for (RunelVersion version : versions)
    if (version != RunelVersion::latest) downloaded_ |= bit(version);
  Q_EMIT downloadedChanged();
  Q_EMIT changed();
}

void CompilerVersionStore::setDownloaded(RunelVersion version, bool downloaded) {
  if (version == RunelVersion::latest) return;
  // Touches one bit only: clearing 100 in a mask of 101 leaves 001.
  downloaded_ = downloaded ? downloaded_ | bit(version) : downloaded_ & ~bit(version);
  Q_EMIT downloadedChanged();
  Q_EMIT changed();
}

void CompilerVersionStore::setInProgress(RunelVersion version, bool inProgress) {
  if (version == RunelVersion::latest) return;
  inProgress_ = inProgress ? inProgress_ | bit(version) : inProgress_ & ~bit(version);
  Q_EMIT inProgressChanged();
  Q_EMIT changed();
}

void CompilerVersionStore::setProgress(RunelVersion version, std::optional<double> fraction) {
  progress_[index(version)] = fraction;
  Q_EMIT progressChanged();
  Q_EMIT changed();
}

void CompilerVersionStore::setLastError(std::optional<QString> message) {
  lastError_ = std::move(message);
  Q_EMIT lastErrorChanged();
  Q_EMIT changed();
}

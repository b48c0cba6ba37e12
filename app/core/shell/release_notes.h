// The "What's New" rules without a window: when the welcome window's showing opens the notes, the
// version they name, the notes text and how each of its lines shows. Main thread.
#pragma once

#include <QList>
#include <QString>

class DefaultsStore;

namespace ReleaseNotes {

inline QString lastSeenVersionKey() { return QStringLiteral("releaseNotes.lastSeenVersion"); }

// The compiled-in version, "?" when the build gave none.
QString currentVersion(const QString& compiled);
QString currentVersion();

// Run on each showing of the welcome window: true when a version is stored and differs from
// `version` (a downgrade too; exact text, no ordering). Stores `version` in every case, so the
// first run and later showings in the same run open nothing.
bool showOnWelcome(DefaultsStore& defaults, const QString& version);

// This release's notes, in markdown.
QString notes();

struct Line {
  enum class Kind { spacer, divider, heading3, heading2, heading1, bullet, text };
  Kind kind;
  QString text;  // what follows the marker, still inline markdown
};

// One entry per line feed-separated line, trimmed of spaces and tabs at both ends.
QList<Line> lines(const QString& markdown);

}  // namespace ReleaseNotes

/*
 * Works out whether the notes should open by comparing the given version text with the one kept in
 * the settings, and cuts the notes' markdown into typed lines. The stored version is the only
 * state, and asking also overwrites it, so a change of version answers true once.
 */
#include "core/shell/release_notes.h"

#include "core/settings/defaults_store.h"
#include "core/shell/app_version.h"

namespace ReleaseNotes {

QString currentVersion(const QString& compiled) { return compiled.isEmpty() ? QStringLiteral("?") : compiled; }

QString currentVersion() { return currentVersion(compiledVersion()); }

bool showOnWelcome(DefaultsStore& defaults, const QString& version) {
  const std::optional<QString> seen = defaults.string(lastSeenVersionKey());
  // With "1.2" stored and "1.3" given this is true; with nothing stored it is false. It must be
  // worked out from the value read before the set below, which makes the two equal.
  const bool show = seen && *seen != version;
  defaults.set(lastSeenVersionKey(), version);
  return show;
}

QString notes() {
  return QStringLiteral(
      "## Improved image previews\n"
      "Images in your project now show **sharper** previews, at the size of the screen they are on.\n"
      "\n"
      "## Window size & position memory\n"
      "Project windows open again at the size and position you left them.\n"
      "\n"
      "## Restore last session\n"
      "A project you reopen comes back as you closed it: the same tabs, the same file, the same place.\n"
      "\n"
      "## Small improvements\n"
      "- A new control in the preview locks it on one file while you edit another.");
}

QList<Line> lines(const QString& markdown) {
  QList<Line> out;
  for (QStringView raw : QStringView(markdown).split(u'\n')) {
    // Spaces and tabs only: a carriage return stays part of the line.
    qsizetype from = 0, to = raw.size();
    while (from < to && (raw[from] == u' ' || raw[from] == u'\t')) ++from;
    while (to > from && (raw[to - 1] == u' ' || raw[to - 1] == u'\t')) --to;
    const QStringView line = raw.sliced(from, to - from);
    using K = Line::Kind;
    // Each marker includes its space, so "### x" cannot match "## " and the order of the heading
    // tests is free. "#### x", or a "-" left bare by the trimming, falls through to text.
    if (line.isEmpty()) out.append({K::spacer, {}});
    else if (line == u"---") out.append({K::divider, {}});
    else if (line.startsWith(u"### ")) out.append({K::heading3, line.sliced(4).toString()});
    else if (line.startsWith(u"## ")) out.append({K::heading2, line.sliced(3).toString()});
    else if (line.startsWith(u"# ")) out.append({K::heading1, line.sliced(2).toString()});
    else if (line.startsWith(u"- ") || line.startsWith(u"* ")) out.append({K::bullet, line.sliced(2).toString()});
    else out.append({K::text, line.toString()});
  }
  return out;
}

}  // namespace ReleaseNotes

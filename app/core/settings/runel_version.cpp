/*
 * Describes the selectable compiler versions through three parallel tables, indexed by the
 * enumerator's number, which is also the number passed to the bridge. For example v0_12 is 3, its
 * raw name is "v0_12" and its label "0.12.0". A version inserted in the enumeration has to enter
 * each table at the same position.
 */
#include "core/settings/runel_version.h"

#include <QCoreApplication>

#include "core/settings/raw_values.h"

namespace {
constexpr RunelVersion versions[] = {RunelVersion::latest, RunelVersion::v0_14, RunelVersion::v0_13,
                                     RunelVersion::v0_12, RunelVersion::v0_11};
constexpr const char* version_names[] = {"latest", "v0_14", "v0_13", "v0_12", "v0_11"};
constexpr const char* version_labels[] = {"Latest (0.15)", "0.14.2", "0.13.1", "0.12.0", "0.11.1"};
}  // namespace

QString rawValue(RunelVersion version) { return QLatin1String(version_names[int(version)]); }

std::optional<RunelVersion> runelVersionFromRaw(QStringView raw) {
  return raw_values::find(raw, versions, version_names);
}

std::span<const RunelVersion> allRunelVersions() { return versions; }

// Reordering the enumeration changes these numbers, not just the order of display.
quint32 compilerVersionNumber(RunelVersion version) { return quint32(version); }

QString label(RunelVersion version) { return QLatin1String(version_labels[int(version)]); }

QString detail(RunelVersion version) {
  switch (version) {
    case RunelVersion::latest:
      return QCoreApplication::translate("RunelVersion", "The current Runel compiler. Recommended.");
    case RunelVersion::v0_11:
      return QCoreApplication::translate("RunelVersion",
                                         "For documents that only build on an early Runel. Only the built-in default "
                                         "fonts are available, jump from preview to editor does not work.");
    // Covers v0_14, v0_13 and v0_12; a newly added version gets this text as well unless it has
    // its own case.
    default:
      return QCoreApplication::translate(
          "RunelVersion", "Compile with an older release for documents that don't build on the latest.");
  }
}

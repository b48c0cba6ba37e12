// The compiler versions a project can compile with: the built-in compiler first, then the older
// compiler libraries that can be downloaded. A version's position is the number the bridge takes.
#pragma once

#include <QString>
#include <optional>
#include <span>

enum class RunelVersion { latest, v0_14, v0_13, v0_12, v0_11 };

QString rawValue(RunelVersion version);
// Exact, case-sensitive match of a raw value.
std::optional<RunelVersion> runelVersionFromRaw(QStringView raw);
std::span<const RunelVersion> allRunelVersions();
// 0 for the built-in compiler, 1 to 4 for the older libraries.
quint32 compilerVersionNumber(RunelVersion version);
// The version's title, shown as written ("Latest (0.15)", "0.14.2").
QString label(RunelVersion version);
// One translated line on what the version is for.
QString detail(RunelVersion version);

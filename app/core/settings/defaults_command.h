// The program's switches that edit the settings file and exit, so developer switches and settings
// can be set from a shell: `vorel --defaults-write KEY JSON` and `vorel --defaults-delete KEY`.
#pragma once

#include <QStringList>
#include <optional>

class DefaultsStore;

// Runs the switch in `arguments` (without the program name) against `store`. Absent when the
// arguments hold no such switch; otherwise the exit status (0 done, 2 a malformed call, with a
// "Vorel: " line on standard error).
std::optional<int> runDefaultsCommand(const QStringList& arguments, DefaultsStore& store);

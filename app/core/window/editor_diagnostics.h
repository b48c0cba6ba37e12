// The diagnostics the editor shows for the file it edits. Pure.
#pragma once

#include <QList>
#include <QUrl>

#include "core/compile/runel_bridge.h"

// In the compiler's order: those naming no file, and those whose file is `active` once both
// paths drop their "." and ".." segments. Letter case counts; canonically equivalent Unicode
// forms are one. With no active file only those naming no file remain.
QList<RunelBridge::Diagnostic> diagnosticsForFile(const QList<RunelBridge::Diagnostic>& all, const QUrl& active);

// The developer logging switches: five independent Boolean settings, each read from the standard
// store at its first use and fixed for the rest of the run. They are set outside the program
// (`vorel --defaults-write debug.previewLogs true`); all are off unless set. Any thread.
#pragma once

namespace DebugFlags {

bool editorLogsEnabled();       // "debug.editorLogs"
bool previewLogsEnabled();      // "debug.previewLogs"
bool freezeGateLogsEnabled();   // "debug.freezeGateLogs"
bool viewerCacheLogsEnabled();  // "debug.viewerCacheLogs"
bool bibLogsEnabled();          // "debug.bibLogs"

}  // namespace DebugFlags

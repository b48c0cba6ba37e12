// The developer logging switches: five independent Boolean settings, each read from its store at
// its first use and fixed for the rest of the run. They are set outside the program
// (`vorel --defaults-write debug.previewLogs true`); all are off unless set. Any thread.
#pragma once

class DefaultsStore;

namespace DebugFlags {

bool editorLogsEnabled();       // "debug.editorLogs"
bool previewLogsEnabled();      // "debug.previewLogs"
bool freezeGateLogsEnabled();   // "debug.freezeGateLogs"
bool viewerCacheLogsEnabled();  // "debug.viewerCacheLogs"
bool bibLogsEnabled();          // "debug.bibLogs"

// Tests: the switches are read from `store` (null: the standard store) and forgotten, so each is
// read again at its next use. The store must outlive that use.
void readFromForTesting(const DefaultsStore* store);

}  // namespace DebugFlags

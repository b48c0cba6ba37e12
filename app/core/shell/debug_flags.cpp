#include "core/shell/debug_flags.h"

#include "core/settings/defaults_store.h"

namespace DebugFlags {
namespace {
bool readFlag(const char* key) { return DefaultsStore::standard().boolean(QLatin1String(key)); }
}  // namespace

// Each static is initialised once, safely against concurrent first use.
bool editorLogsEnabled() {
  static const bool on = readFlag("debug.editorLogs");
  return on;
}
bool previewLogsEnabled() {
  static const bool on = readFlag("debug.previewLogs");
  return on;
}
bool freezeGateLogsEnabled() {
  static const bool on = readFlag("debug.freezeGateLogs");
  return on;
}
bool viewerCacheLogsEnabled() {
  static const bool on = readFlag("debug.viewerCacheLogs");
  return on;
}
bool bibLogsEnabled() {
  static const bool on = readFlag("debug.bibLogs");
  return on;
}

}  // namespace DebugFlags

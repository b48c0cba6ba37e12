/*
 * Caches five logging switches in atomics, so after the first use a query is one load and the
 * settings store is left alone. read() fills a switch from the store in g_store, or from the
 * standard one when that is null.
 */
#include "core/shell/debug_flags.h"

#include <atomic>
#include <cstdint>

#include "core/settings/defaults_store.h"

namespace DebugFlags {
namespace {

std::atomic<const DefaultsStore*> g_store{nullptr};

// -1 until the first use reads the store; two first uses at once read it twice, alike.
struct Switch {
  const char* key;
  std::atomic<int8_t> value{-1};
};
Switch g_editor{"debug.editorLogs"};
Switch g_preview{"debug.previewLogs"};
Switch g_freezeGate{"debug.freezeGateLogs"};
Switch g_viewerCache{"debug.viewerCacheLogs"};
Switch g_bib{"debug.bibLogs"};

bool read(Switch& flag) {
  int8_t value = flag.value.load(std::memory_order_acquire);
  if (value < 0) {
    // Loaded after the switch was seen unset, which pairs with the order of writes in
    // readFromForTesting().
    const DefaultsStore* store = g_store.load(std::memory_order_acquire);
    value = (store ? *store : DefaultsStore::standard()).boolean(QLatin1String(flag.key)) ? 1 : 0;
    flag.value.store(value, std::memory_order_release);
  }
  return value != 0;
}

}  // namespace

bool editorLogsEnabled() { return read(g_editor); }
bool previewLogsEnabled() { return read(g_preview); }
bool freezeGateLogsEnabled() { return read(g_freezeGate); }
bool viewerCacheLogsEnabled() { return read(g_viewerCache); }
bool bibLogsEnabled() { return read(g_bib); }

void readFromForTesting(const DefaultsStore* store) {
  // The store is set before the switches are reset: a thread that sees the new -1 then also sees
  // the new store.
  g_store.store(store, std::memory_order_release);
  for (Switch* flag : {&g_editor, &g_preview, &g_freezeGate, &g_viewerCache, &g_bib})
    flag->value.store(-1, std::memory_order_release);
}

}  // namespace DebugFlags

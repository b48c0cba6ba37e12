#include "core/shell/debug_flags.h"

#include <gtest/gtest.h>

#include "core/settings/defaults_store.h"
#include "temp_folder.h"

namespace debug_flags_test {

// On a store of its own, so that no switch it turns on stays on for the tests after it.
TEST(DebugFlags, EachSwitchIsReadOnceAtFirstUse) {
  vorel_test::TempFolder folder;
  DefaultsStore store(folder.path(QStringLiteral("defaults.json")));
  DebugFlags::readFromForTesting(&store);
  store.set(QStringLiteral("debug.previewLogs"), true);
  store.set(QStringLiteral("debug.bibLogs"), false);
  EXPECT_TRUE(DebugFlags::previewLogsEnabled());
  EXPECT_FALSE(DebugFlags::bibLogsEnabled());
  EXPECT_FALSE(DebugFlags::editorLogsEnabled());  // absent
  // Set while running: nothing changes until the next start.
  store.set(QStringLiteral("debug.previewLogs"), false);
  store.set(QStringLiteral("debug.bibLogs"), true);
  store.set(QStringLiteral("debug.editorLogs"), true);
  EXPECT_TRUE(DebugFlags::previewLogsEnabled());
  EXPECT_FALSE(DebugFlags::bibLogsEnabled());
  EXPECT_FALSE(DebugFlags::editorLogsEnabled());
  // Reading one switch reads no other.
  EXPECT_TRUE(DebugFlags::freezeGateLogsEnabled() == false && DebugFlags::viewerCacheLogsEnabled() == false);
  DebugFlags::readFromForTesting(nullptr);
  // The standard store of the test home sets none.
  EXPECT_FALSE(DebugFlags::previewLogsEnabled());
}

}  // namespace debug_flags_test

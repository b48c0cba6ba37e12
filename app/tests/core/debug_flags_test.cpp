#include "core/shell/debug_flags.h"

#include <gtest/gtest.h>

#include "core/settings/defaults_store.h"

namespace debug_flags_test {

TEST(DebugFlags, EachSwitchIsReadOnceAtFirstUse) {
  DefaultsStore& store = DefaultsStore::standard();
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
}

}  // namespace debug_flags_test

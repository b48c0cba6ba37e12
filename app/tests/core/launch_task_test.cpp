// The launch task over a recording bridge: the namespaces go first, as compact JSON and "[]" when
// there are none to decode, then the package index is asked for once. The package wrappers hand
// back the bridge's reply and release it.
#include "core/shell/launch_task.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/compile/runel_bridge.h"
#include "core/settings/defaults_store.h"

namespace launch_task_test {

// Replaces the process-wide bridge table while it lives and logs each call it receives in order.
// The table holds plain function pointers, which cannot carry an object, so the log is static; a
// second instance made while one is alive would empty it.
struct RecordingBridge {
  static inline QStringList calls;

  static void setNamespaces(const char* json) noexcept {
    calls.append(QStringLiteral("namespaces ") + QString::fromUtf8(json));
  }
  static void loadIndex() noexcept { calls.append(QStringLiteral("index")); }
  static char* download(const char* specifier) noexcept {
    calls.append(QStringLiteral("download ") + QString::fromUtf8(specifier));
    // A null reply means there is nothing to report. The text comes from strdup because freeString
    // hands it to std::free.
    return std::strcmp(specifier, "@preview/none:1.0.0") == 0 ? nullptr : strdup("no such package");
  }
  static char* remove(const char* path) noexcept {
    calls.append(QStringLiteral("remove ") + QString::fromUtf8(path));
    return nullptr;
  }
  static void freeString(char* text) noexcept {
    // Logged before the release, while the text can still be read.
    calls.append(QStringLiteral("free ") + QString::fromUtf8(text));
    std::free(text);
  }

  RecordingBridge() {
    calls.clear();
    // Starts from the real table so that the entries not replaced below remain callable.
    api = BridgeApi::real();
    api.setLocalNamespaces = &setNamespaces;
    api.loadPackageIndex = &loadIndex;
    api.downloadPackage = &download;
    api.removePackage = &remove;
    api.freeString = &freeString;
    // Installing returns the table that was in place, which the destructor puts back.
    previous = BridgeApi::install(&api);
  }
  ~RecordingBridge() { BridgeApi::install(previous); }

  BridgeApi api;
  const BridgeApi* previous;
};

TEST(LaunchTask, HandsTheNamespacesOverBeforeTheIndex) {
  const QString key = QStringLiteral("settings.localNamespaces");
  // In the last case the first object has its keys the other way round, yet both come out with
  // namespace first: the JSON is written anew from the decoded values, not passed through. The ö
  // checks that it travels as UTF-8.
  const struct {
    const char* name;
    QVariant stored;
    const char* json;
  } cases[] = {
      {"nothing stored", QVariant(), "[]"},
      {"undecodable", QByteArray("[{\"namespace\":"), "[]"},
      {"two", QByteArray(R"([{"path":"/p/a b","namespace":"local"},{"namespace":"wörk","path":"/p/b"}])"),
       R"([{"namespace":"local","path":"/p/a b"},{"namespace":"wörk","path":"/p/b"}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBridge bridge;
    DefaultsStore defaults;
    // With nothing stored this sets an invalid QVariant, which has to count as no value.
    defaults.set(key, c.stored);
    runLaunchTask(defaults);
    // Comparing the whole log fixes the order as well as the number of calls; a second index
    // request would fail here.
    EXPECT_EQ(RecordingBridge::calls,
              QStringList({QStringLiteral("namespaces ") + QString::fromUtf8(c.json), QStringLiteral("index")}));
  }
}

TEST(LaunchTask, PackageRequestsReturnTheReplyAndReleaseIt) {
  RecordingBridge bridge;
  EXPECT_EQ(RunelBridge::downloadPackage(QStringLiteral("@preview/none:1.0.0")), std::nullopt);
  // The fake has freed its buffer by the time this is compared, so the wrapper must have copied
  // the text first.
  EXPECT_EQ(RunelBridge::downloadPackage(QStringLiteral("@preview/gone:2.0.0")), QStringLiteral("no such package"));
  EXPECT_EQ(RunelBridge::removePackage(QStringLiteral("/cache/p")), std::nullopt);
  // One release for three requests: the two null replies are not handed to freeString.
  EXPECT_EQ(RecordingBridge::calls,
            QStringList({"download @preview/none:1.0.0", "download @preview/gone:2.0.0", "free no such package",
                         "remove /cache/p"}));
}

}  // namespace launch_task_test

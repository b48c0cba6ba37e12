#include "core/settings/package_library.h"

#include <gtest/gtest.h>

#include "core/settings/defaults_store.h"

namespace package_library_test {

TEST(PackageLibrary, LocalNamespacesDecodeAsAWhole) {
  const QString key = QStringLiteral("settings.localNamespaces");
  const struct {
    const char* name;
    QVariant stored;
    QList<LocalNamespace> expected;
  } cases[] = {
      {"absent", QVariant(), {}},
      {"two",
       QByteArray(R"([{"namespace":"local","path":"/p/a"},{"namespace":"work","path":"/p/b"}])"),
       {{QStringLiteral("local"), QStringLiteral("/p/a")}, {QStringLiteral("work"), QStringLiteral("/p/b")}}},
      {"text instead of data", QStringLiteral(R"([{"namespace":"local","path":"/p"}])"), {}},
      {"one entry without a path", QByteArray(R"([{"namespace":"a","path":"/p"},{"namespace":"b"}])"), {}},
      {"not JSON", QByteArray("[{"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultsStore store;
    store.set(key, c.stored);
    EXPECT_EQ(PackageLibrary::loadLocalNamespaces(store), c.expected);
  }
}

}  // namespace package_library_test

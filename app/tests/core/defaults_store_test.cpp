/*
 * Exercises the settings store from the JSON file on disk up to its typed lookups. One test writes
 * through the real program in child processes; the others call the store or the command handler
 * directly, on a temporary file or on a store made without a path. Opening a second store on the
 * same path shows what really reached the disk, as opposed to what the first one holds in memory.
 * Files are read, and bad ones reported, in the constructor, which is why stderr is captured
 * around it.
 */
#include "core/settings/defaults_store.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPointF>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/settings/defaults_command.h"

namespace defaults_store_test {

// The QFile closes when the function returns, so the bytes are on disk before the caller opens a
// store on the path.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
  QString path = dir.filePath(QStringLiteral("defaults.json"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// Blocks until the program ends. A run of more than 60 seconds fails the expectation.
int runProgram(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(VOREL_PROGRAM), arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  return process.exitCode();
}

TEST(DefaultsStore, ValuesWrittenByOtherProcessesReadBackTyped) {
  // Each process reads the file the previous one wrote, so a type lost on the way shows at the end.
  const QList<QStringList> writes = {
      {QStringLiteral("flag"), QStringLiteral("true")},     {QStringLiteral("text"), QStringLiteral("\"true\"")},
      {QStringLiteral("count"), QStringLiteral("13")},      {QStringLiteral("size"), QStringLiteral("14.0")},
      {QStringLiteral("blob"), QStringLiteral("{\"$data\": \"AAH/\"}")},
      {QStringLiteral("list"), QStringLiteral("[\"de\", 2, false]")},
      {QStringLiteral("gone"), QStringLiteral("1")},
  };
  // The value argument is parsed as JSON: a bare true is a boolean, while true inside quotes stays
  // a text.
  for (const auto& write : writes) ASSERT_EQ(runProgram(QStringList{QStringLiteral("--defaults-write")} + write), 0);
  ASSERT_EQ(runProgram({QStringLiteral("--defaults-delete"), QStringLiteral("gone")}), 0);

  // This only works because the child processes and this one resolve the standard path to the same
  // file.
  DefaultsStore store(DefaultsStore::standardPath());
  EXPECT_EQ(store.object(QStringLiteral("flag")), QVariant(true));
  EXPECT_EQ(store.object(QStringLiteral("text")), QVariant(QStringLiteral("true")));
  EXPECT_EQ(store.object(QStringLiteral("count")).typeId(), QMetaType::LongLong);
  EXPECT_EQ(store.object(QStringLiteral("count")).toLongLong(), 13);
  // The type is checked apart from the value, because 14.0 written back as 14 would return as an
  // integer and still compare equal as a number.
  EXPECT_EQ(store.object(QStringLiteral("size")).typeId(), QMetaType::Double);
  EXPECT_EQ(store.object(QStringLiteral("size")).toDouble(), 14.0);
  // The length is given explicitly, since the first byte is zero and would end a C string.
  EXPECT_EQ(store.object(QStringLiteral("blob")), QVariant(QByteArray("\x00\x01\xff", 3)));
  EXPECT_EQ(store.object(QStringLiteral("list")),
            QVariant(QVariantList{QStringLiteral("de"), qlonglong(2), false}));
  EXPECT_FALSE(store.contains(QStringLiteral("gone")));
}

// Status 2 marks a switch that was recognised but misused, such as the incomplete literal tru. An
// empty result means that the arguments hold no defaults switch at all, so the two must stay
// distinct.
TEST(DefaultsStore, MalformedCallsOfTheSwitchesChangeNothing) {
  DefaultsStore store;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runDefaultsCommand({QStringLiteral("--defaults-write"), QStringLiteral("k"), QStringLiteral("tru")}, store), 2);
  EXPECT_EQ(runDefaultsCommand({QStringLiteral("--defaults-write"), QStringLiteral("k")}, store), 2);
  EXPECT_EQ(runDefaultsCommand({QStringLiteral("--defaults-delete")}, store), 2);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(runDefaultsCommand({QStringLiteral("--other")}, store), std::nullopt);
  EXPECT_EQ(store.changeCount(), 0u);
}

TEST(DefaultsStore, ABadFileGivesAnEmptyStoreAndOneLine) {
  // With 100000 levels, a parser that recursed without a limit could run out of stack.
  QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
  // Valid JSON is not enough: an array or a text at the top level is refused like broken syntax,
  // because settings need an object.
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"not JSON", "{\"a\": tru"},
      {"an array", "[1, 2]"},
      {"a text", "\"settings\""},
      {"empty", ""},
      {"nested too deeply", "{\"a\": " + deep + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QString path = writeFile(dir, c.bytes);
    testing::internal::CaptureStderr();
    DefaultsStore store(path);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.contains(QStringLiteral("a")));
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("Vorel: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(DefaultsStore, ABadFileIsKeptAsideBeforeTheNextChangeReplacesIt) {
  QTemporaryDir dir;
  QByteArray broken = "{\"recentProjects\": [\"/home/me/thesis\"], oops";
  QString path = writeFile(dir, broken);
  testing::internal::CaptureStderr();
  DefaultsStore store(path);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("defaults.json.bad"), std::string::npos) << err;

  // This change replaces defaults.json, so the unreadable bytes must be under the .bad name by
  // then, or whatever could be rescued from them by hand is lost.
  store.set(QStringLiteral("b"), true);
  QFile aside(path + QStringLiteral(".bad"));
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), broken);
  EXPECT_EQ(DefaultsStore(path).object(QStringLiteral("b")), QVariant(true));
}

TEST(DefaultsStore, AHugeFileIsNotReadAndTheNextChangeWritesAWholeFile) {
  QTemporaryDir dir;
  QString path = writeFile(dir, "{\"a\": 1}");
  // Growing the file keeps the valid {"a": 1} at its front, so the missing key below shows that
  // not even the beginning was used.
  ASSERT_TRUE(QFile::resize(path, qint64(100) * 1024 * 1024));  // sparse: cheap to make
  testing::internal::CaptureStderr();
  DefaultsStore store(path);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(store.contains(QStringLiteral("a")));
  EXPECT_EQ(err.rfind("Vorel: ", 0), 0u) << err;

  store.set(QStringLiteral("b"), true);
  // Bytes left over from the old file would make this second read fail or bring back a.
  DefaultsStore reread(path);
  EXPECT_EQ(reread.object(QStringLiteral("b")), QVariant(true));
  EXPECT_FALSE(reread.contains(QStringLiteral("a")));
}

TEST(DefaultsStore, WritesTheWholeFileAfterEveryChange) {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("sub/defaults.json"));  // the folder is made on demand
  DefaultsStore store(path);
  store.set(QStringLiteral("a"), 2.5);
  store.set(QStringLiteral("b"), QStringLiteral("Ü /x"));
  // Byte arrays have to survive inside a map too, not only at the top level.
  store.set(QStringLiteral("c"), QVariantMap{{QStringLiteral("d"), QByteArray("z")}});
  store.remove(QStringLiteral("a"));
  // Three sets and one removal, each counted once.
  EXPECT_EQ(store.changeCount(), 4u);
  DefaultsStore reread(path);
  EXPECT_FALSE(reread.contains(QStringLiteral("a")));
  EXPECT_EQ(reread.string(QStringLiteral("b")), QStringLiteral("Ü /x"));
  EXPECT_EQ(reread.object(QStringLiteral("c")), QVariant(QVariantMap{{QStringLiteral("d"), QByteArray("z")}}));
}

// Nothing is converted: the number 3 is not returned as "3", and one non-text element makes the
// whole array lookup empty instead of shortening it. A value the store cannot represent, like a
// QPointF, leaves no key behind.
TEST(DefaultsStore, LookupsReadOnlyTheirType) {
  DefaultsStore store;
  store.set(QStringLiteral("text"), QStringLiteral("x"));
  store.set(QStringLiteral("number"), 3);
  store.set(QStringLiteral("mixed"), QVariantList{QStringLiteral("a"), 1});
  store.set(QStringLiteral("paths"), QStringList{QStringLiteral("/a"), QStringLiteral("/b")});
  store.set(QStringLiteral("unstorable"), QVariant(QPointF(1, 2)));
  EXPECT_EQ(store.string(QStringLiteral("text")), QStringLiteral("x"));
  EXPECT_EQ(store.string(QStringLiteral("number")), std::nullopt);
  EXPECT_EQ(store.stringArray(QStringLiteral("mixed")), std::nullopt);
  EXPECT_EQ(store.stringArray(QStringLiteral("paths")), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
  EXPECT_FALSE(store.contains(QStringLiteral("unstorable")));
}

// Unlike the other lookups, this one converts. Any non-zero number in the table counts as true,
// even 0.5, and so do some texts, but "on" and a list that holds true do not.
TEST(DefaultsStore, BooleanLookup) {
  const struct {
    QVariant value;
    bool expected;
  } cases[] = {
      {QVariant(), false},
      {true, true},
      {false, false},
      {1, true},
      {0, false},
      {0.5, true},
      {QStringLiteral("TRUE"), true},
      {QStringLiteral("yes"), true},
      {QStringLiteral("1"), true},
      {QStringLiteral("on"), false},
      {QVariantList{true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toString().toStdString());
    DefaultsStore store;
    store.set(QStringLiteral("k"), c.value);
    EXPECT_EQ(store.boolean(QStringLiteral("k")), c.expected);
  }
}

}  // namespace defaults_store_test

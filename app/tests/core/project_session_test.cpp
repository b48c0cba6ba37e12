/*
 * Checks how the open tabs become a small JSON file in the project's folder and come back from it.
 * Tabs are turned into a session, encoded to bytes and saved under the root; decoding goes the
 * other way and forgives bad values but not bad JSON. Saving leaves a file alone that already has
 * the same content, and it reports a failure on standard error, so the tests look at the file and
 * the log.
 */
#include "core/workspace/project_session.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/workspace/file_stamp.h"

namespace project_session_test {

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProjectSession, TabsBecomeRelativeEntriesWithTheActiveIndexAmongThem) {
  const QUrl root = QUrl::fromLocalFile(QStringLiteral("/work/book"));
  const EditorTab main{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/work/book/main.rnl"))};
  const EditorTab empty{QUuid::createUuid(), QUrl()};
  const EditorTab chapter{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/work/book/chapters/a.rnl"))};
  const EditorTab outside{QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/elsewhere/notes.rnl"))};

  const ProjectSession session = ProjectSession::fromTabs(root, {main, empty, chapter}, chapter.id);
  EXPECT_EQ(session.tabs, (QStringList{QStringLiteral("main.rnl"), QStringLiteral("chapters/a.rnl")}));
  // The chapter is third among the tabs, but the one without a file is dropped, so its index is 1
  // and not 2. When the dropped tab is itself the active one, the index falls back to 0.
  EXPECT_EQ(session.activeTabIndex, 1);
  const QByteArray bytes = session.encode();
  EXPECT_TRUE(bytes.contains("\"chapters\\/a.rnl\"")) << bytes.constData();
  const qsizetype active = bytes.indexOf("\"activeTabIndex\""), tabs = bytes.indexOf("\"tabs\""),
                  version = bytes.indexOf("\"version\"");
  EXPECT_TRUE(active >= 0 && active < tabs && tabs < version) << bytes.constData();
  EXPECT_EQ(ProjectSession::decode(bytes), session);

  EXPECT_EQ(ProjectSession::fromTabs(root, {main, empty}, empty.id).activeTabIndex, 0);
  EXPECT_EQ(ProjectSession::fromTabs(root, {outside}, outside.id).tabs, QStringList{QStringLiteral("notes.rnl")});
}

// Each key falls back by itself: version to 1, tabs to an empty list, activeTabIndex to 0. A
// single number among the tabs discards the whole list but leaves the index. An index out of
// range, such as -2, is kept, so decoding gives no promise that it points at a tab.
TEST(ProjectSession, ReadingIsTolerantOfMissingAndMistypedKeys) {
  struct Case {
    const char* json;
    std::optional<ProjectSession> expected;
  } cases[] = {
      {R"({"tabs": ["main.rnl", "chapters\/a.rnl"]})", ProjectSession{1, {"main.rnl", "chapters/a.rnl"}, 0}},
      {R"({"tabs": ["a.rnl", 3], "activeTabIndex": 1})", ProjectSession{1, {}, 1}},
      {R"({"version": "2", "tabs": "a.rnl", "activeTabIndex": 1.5})", ProjectSession{1, {}, 0}},
      {R"({"version": 3, "tabs": null, "activeTabIndex": -2, "other": true})", ProjectSession{3, {}, -2}},
      {R"(["main.rnl"])", std::nullopt},
      {R"({"tabs": )", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    QString error;
    EXPECT_EQ(ProjectSession::decode(c.json, &error), c.expected);
    EXPECT_EQ(error.isEmpty(), c.expected.has_value());
  }
}

TEST(ProjectSession, AnyTextReadsBackAsItself) {
  // The x keeps the two surrogates apart, as side by side they would form a valid pair. Alone they
  // have no valid UTF-8 form, so they survive only if the encoder escapes them.
  const QString odd = QStringLiteral("q\"b\\s/t\tn\nc") + QChar(0x01) + QChar(0xD800) + QStringLiteral("x") +
                      QChar(0xDC00) + QString::fromUtf8("😀é");
  const ProjectSession session{1, {odd, QString()}, 7};
  EXPECT_EQ(ProjectSession::decode(session.encode()), session);
}

TEST(ProjectSession, SavingTheSameSessionTwiceWritesOnce) {
  QTemporaryDir dir;
  const QUrl root = QUrl::fromLocalFile(dir.path());
  const ProjectSession session{1, {QStringLiteral("main.rnl")}, 0};
  session.save(root);
  const QString path = ProjectSession::filePath(root);
  EXPECT_EQ(path, dir.filePath(QStringLiteral(".vorel")));
  EXPECT_EQ(readFile(path), session.encode());
  // Move the stamp into the past: a rewrite would bring it back to now.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime));
  file.close();
  const auto before = FileStamp::of(path);
  session.save(root);
  EXPECT_EQ(FileStamp::of(path), before);

  const ProjectSession other{1, {QStringLiteral("other.rnl")}, 0};
  other.save(root);
  EXPECT_EQ(readFile(path), other.encode());
}

TEST(ProjectSession, AFailedWriteIsLogged) {
  QTemporaryDir dir;
  const QUrl root = QUrl::fromLocalFile(dir.path());
  // A folder in the file's place fails the write even for root.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".vorel")));
  testing::internal::CaptureStderr();
  ProjectSession{}.save(root);
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string expected = "Vorel: failed to save session file " + dir.filePath(QStringLiteral(".vorel")).toStdString() + ": ";
  // rfind from position 0 tests whether the log starts with the expected text. The size check then
  // asks for more than one further character, so a line break alone does not pass for a reason.
  EXPECT_EQ(log.rfind(expected, 0), 0u) << log;
  EXPECT_GT(log.size(), expected.size() + 1);
}

}  // namespace project_session_test

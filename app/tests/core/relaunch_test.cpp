// The relaunch's shell script, run for real: it waits for the old process, then starts exactly
// the program path it was given, whatever shell characters the path holds. And the family rule.
#include "core/settings/relaunch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "core/settings/monospaced_family.h"

namespace relaunch_test {

// Records what it was asked to start.
class RecordingLauncher final : public ProcessLauncher {
public:
  bool startDetached(const QString& program, const QStringList& arguments) override {
    this->program = program;
    this->arguments = arguments;
    return succeeds;
  }
  bool succeeds = true;
  QString program;
  QStringList arguments;
};

// Runs the shell the launcher was asked for, waiting for it; returns its exit code.
int runRecorded(const RecordingLauncher& launcher) {
  QProcess shell;
  shell.start(launcher.program, launcher.arguments);
  if (!shell.waitForFinished(15000)) return -1;
  return shell.exitCode();
}

TEST(Relaunch, StartsThePathItWasGivenWhateverItHolds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QString& name : {QStringLiteral("Vorel app"), QStringLiteral("a\"b$HOME;touch pwned"),
                             QStringLiteral("$(touch pwned)`touch pwned`"), QStringLiteral("-n")}) {
    SCOPED_TRACE(name.toStdString());
    const QString program = dir.filePath(name);
    const QString marker = dir.filePath("started");
    QFile::remove(marker);
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/started\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    RecordingLauncher launcher;
    // A process id that is surely gone: the shell starts the program without waiting.
    ASSERT_TRUE(startRelaunch(launcher, program, 999999999));
    EXPECT_EQ(launcher.program, "/bin/sh");
    EXPECT_EQ(launcher.arguments.value(1), relaunchScript()) << "the path stays out of the script";
    EXPECT_EQ(launcher.arguments.last(), program);
    EXPECT_EQ(runRecorded(launcher), 0);
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(started.readAll()).trimmed(), program);
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
  }
}

TEST(Relaunch, WaitsUntilTheOldProcessHasEnded) {
  QTemporaryDir dir;
  const QString program = dir.filePath("vorel");
  QFile script(program);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // The old process ends only when told: its standard input closes.
  QProcess old;
  old.start("/bin/cat", {});
  ASSERT_TRUE(old.waitForStarted());
  RecordingLauncher launcher;
  ASSERT_TRUE(startRelaunch(launcher, program, old.processId()));
  QProcess shell;
  shell.start(launcher.program, launcher.arguments);
  ASSERT_TRUE(shell.waitForStarted());
  // Long enough for a shell that did not wait to have started the program; a waiting one never
  // has, however slow the machine.
  QThread::msleep(300);
  EXPECT_FALSE(QFile::exists(dir.filePath("started")));
  old.closeWriteChannel();
  // Reaped here, or its zombie would look alive to the script.
  ASSERT_TRUE(old.waitForFinished(5000));
  ASSERT_TRUE(shell.waitForFinished(15000));
  EXPECT_TRUE(QFile::exists(dir.filePath("started")));
}

TEST(MonospacedFamily, KeepsFamiliesThatResolveToThemselvesWithEqualAdvances) {
  struct Case {
    FamilyProbe probe;
    bool kept;
  };
  const Case cases[] = {
      {{"DejaVu Sans Mono", "DejaVu Sans Mono", 7.2, 7.2, 7.2}, true},
      {{"Latin Modern Mono", "Latin Modern Mono", 6.3, 6.3, 6.3}, true},
      {{"DejaVu Sans", "DejaVu Sans", 3.3, 11.7, 11.9}, false},
      // A missing family resolves to the fallback, monospaced or not.
      {{"Gone Mono", "DejaVu Sans Mono", 7.2, 7.2, 7.2}, false},
      {{"Nothing", "", 0, 0, 0}, false},
      {{"Blank", "Blank", 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe.requested.toStdString());
    EXPECT_EQ(isMonospacedFamily(c.probe), c.kept);
  }
  EXPECT_TRUE(isHiddenFamily(".SF NS Mono"));
  EXPECT_FALSE(isHiddenFamily("Mono."));
}

TEST(MonospacedFamily, SortsByCodePoint) {
  QStringList families = {"mono", "Mono", "Zed", QString::fromUtf8("😀 Mono"), QString::fromUtf8("\uFF21 Mono"), "Ärger"};
  sortFamilies(families);
  // Upper case before lower, and an astral character after U+FF21, unlike UTF-16 order.
  const QStringList expected = {"Mono", "Zed", "mono", "Ärger", QString::fromUtf8("\uFF21 Mono"), QString::fromUtf8("😀 Mono")};
  EXPECT_EQ(families, expected);
}

}  // namespace relaunch_test

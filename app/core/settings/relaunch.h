// Restarting Vorel so that a new interface language takes effect. A detached shell waits until
// this process has ended, then starts the program again: started earlier, the new instance would
// find the old one's open-request socket and hand itself over to it. The program's path reaches
// the shell as a positional parameter, never as part of the script, so no character in it can
// change what runs. Main thread.
#pragma once

#include <QString>
#include <QStringList>

// Starts programs that outlive this process; tests record instead.
class ProcessLauncher {
public:
  virtual ~ProcessLauncher() = default;
  // False when the program could not be started.
  virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

  // QProcess::startDetached.
  static ProcessLauncher& system();
};

// The fixed script: polls $1 (a process id) every 0.1 s for at most 10 s, then runs $2.
QString relaunchScript();
// /bin/sh's arguments: -c, the script, the script's name, then `pid` and `programPath`.
QStringList relaunchArguments(const QString& programPath, qint64 pid);
// Starts the waiting shell through `launcher`; false when it could not start.
bool startRelaunch(ProcessLauncher& launcher, const QString& programPath, qint64 pid);

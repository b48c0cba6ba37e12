/*
 * Restarts the program through a detached /bin/sh that outlives this process: startRelaunch()
 * joins the fixed script with its arguments and hands them to the launcher it is given.
 */
#include "core/settings/relaunch.h"

#include <QProcess>

namespace {

class SystemProcessLauncher final : public ProcessLauncher {
public:
  bool startDetached(const QString& program, const QStringList& arguments) override {
    return QProcess::startDetached(program, arguments);
  }
};

}  // namespace

ProcessLauncher& ProcessLauncher::system() {
  static SystemProcessLauncher launcher;
  return launcher;
}

// `kill -0` sends no signal and just tests that the process exists; `exec` replaces the shell, so
// none stays behind the new instance.
QString relaunchScript() {
  // 100 polls of 0.1 s: a process that never ends still gets its new instance after 10 s.
  return QStringLiteral(
      "i=0; while kill -0 \"$1\" 2>/dev/null && [ \"$i\" -lt 100 ]; do sleep 0.1; i=$((i + 1)); done; "
      "exec \"$2\"");
}

// After `sh -c script` the next word becomes $0. Without the name there, the process id would land
// in $0 and the path in $1.
QStringList relaunchArguments(const QString& programPath, qint64 pid) {
  return {QStringLiteral("-c"), relaunchScript(), QStringLiteral("vorel-relaunch"), QString::number(pid), programPath};
}

bool startRelaunch(ProcessLauncher& launcher, const QString& programPath, qint64 pid) {
  return launcher.startDetached(QStringLiteral("/bin/sh"), relaunchArguments(programPath, pid));
}

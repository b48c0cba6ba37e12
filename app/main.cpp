// The Vorel program: `vorel [FOLDER]` opens the welcome window, and the folder's project window
// when one is given. The switches that edit its settings run without a window.
#include <QApplication>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "core/settings/app_settings.h"
#include "core/settings/defaults_command.h"
#include "core/settings/defaults_store.h"
#include "core/shell/launch_task.h"
#include "ui/shell/panels.h"
#include "ui/shell/vorel_app.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  if (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("--defaults-"))) {
    QCoreApplication core(argc, argv);
    if (auto status = runDefaultsCommand(arguments, DefaultsStore::standard())) return *status;
    std::fprintf(stderr, "usage: vorel [FOLDER] | vorel --defaults-write KEY JSON | vorel --defaults-delete KEY\n");
    return 2;
  }
  if (arguments.size() > 1) {
    std::fprintf(stderr, "usage: vorel [FOLDER]\n");
    return 2;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vorel"));
  AppSettings::shared();
  VorelApp vorel(Panels::qt());
  vorel.openWindow(QStringLiteral("welcome"));
  if (!arguments.isEmpty()) vorel.openFolderArgument(arguments.front());
  // Off the main thread at low priority, so the welcome window never waits for it.
  QThread* launch = QThread::create(&runLaunchTask);
  QObject::connect(launch, &QThread::finished, launch, &QObject::deleteLater);
  launch->start(QThread::LowPriority);
  return app.exec();
}

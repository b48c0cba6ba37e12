// The Vorel program: `vorel [FOLDER | FILE…]` opens the welcome window, and the folder's project
// window, or each file's folder with that file selected. While one Vorel runs, a later
// `vorel FILE…` hands the files to it and exits. The switches that edit its settings run
// without a window.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <QThread>
#include <QTranslator>
#include <cstdio>

#include "core/compile/runel_version_store.h"
#include "core/settings/app_settings.h"
#include "core/settings/defaults_command.h"
#include "core/settings/defaults_store.h"
#include "core/shell/finder_file_open.h"
#include "core/shell/launch_task.h"
#include "core/shell/updater_view_model.h"
#include "core/workspace/system_log.h"
#include "render/sound/qt_sound_output.h"
#include "ui/shell/open_request_server.h"
#include "ui/widgets/bibtex_kit_hooks.h"
#include "ui/shell/panels.h"
#include "ui/shell/vorel_app.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  if (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("--defaults-"))) {
    QCoreApplication core(argc, argv);
    if (auto status = runDefaultsCommand(arguments, DefaultsStore::standard())) return *status;
    std::fprintf(stderr, "usage: vorel [FOLDER | FILE...] | vorel --defaults-write KEY JSON | vorel --defaults-delete KEY\n");
    return 2;
  }
  // A folder opens as a project; files (paths or file: URIs) open their folders.
  QStringList folders;
  QList<QUrl> files;
  QStringList filePaths;
  for (const QString& argument : std::as_const(arguments)) {
    std::optional<QUrl> url = openArgumentURL(argument, QDir::currentPath());
    if (!url) continue;
    if (QFileInfo(url->toLocalFile()).isDir()) {
      folders.append(url->toLocalFile());
      continue;
    }
    files.append(*url);
    filePaths.append(url->toLocalFile());
  }
  if (folders.size() > 1 || (!folders.isEmpty() && !files.isEmpty())) {
    std::fprintf(stderr, "usage: vorel [FOLDER | FILE...]\n");
    return 2;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vorel"));
  BibTeXKitHooks::install();
  if (!files.isEmpty()) {
    QString error;
    switch (sendOpenRequest(filePaths, &error)) {
    case OpenRequestResult::delivered: return 0;
    case OpenRequestResult::refused: logSystemLine(error); return 1;
    case OpenRequestResult::noInstance: break;
    }
  }
  TypingSoundPlayer::shared().setOutputFactory(&makeQtSoundOutput);
  AppSettings& settings = AppSettings::shared();
  // The stored language, read once: a change takes effect at the next start.
  QTranslator translator;
  const QLocale interfaceLocale = settings.appLanguage() == AppSettings::AppLanguage::system
                                      ? QLocale::system()
                                      : QLocale(AppSettings::rawValue(settings.appLanguage()));
  if (translator.load(interfaceLocale, QStringLiteral("vorel"), QStringLiteral("_"), QStringLiteral(":/i18n")))
    QCoreApplication::installTranslator(&translator);
  // Before any window: the installed older compilers are registered before a compile can ask.
  RunelVersionStore::shared();
  UpdaterViewModel& updater = UpdaterViewModel::shared();
  VorelApp vorel(Panels::qt(), &updater);
  OpenRequestServer server([](const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    openFinderURLs(urls);
  });
  // Without the name (another Vorel holds it) this one still runs, on its own.
  server.listen();
  vorel.openWindow(QStringLiteral("welcome"));
  if (!folders.isEmpty()) vorel.openFolderArgument(folders.front());
  openFinderURLs(files);
  // Off the main thread at low priority, so the welcome window never waits for it.
  QThread* launch = QThread::create([] { runLaunchTask(); });
  QObject::connect(launch, &QThread::finished, launch, &QObject::deleteLater);
  launch->start(QThread::LowPriority);
  return app.exec();
}

/*
 * Forwards the application's quit signal to listeners through one shared object.
 */
#include "core/shell/app_lifecycle.h"

#include <QCoreApplication>

AppLifecycle::AppLifecycle() {
  // Without an application object at the first shared() call, nothing is connected and quitting
  // goes unreported.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::willTerminate);
}

AppLifecycle& AppLifecycle::shared() {
  static AppLifecycle* lifecycle = new AppLifecycle;  // lives for the whole run
  return *lifecycle;
}

// AppLifecycle: the application's moments at which every project writes what it holds: going
// inactive and quitting. The user interface reports going inactive (the core sees no windows);
// quitting comes from the application object. Tests emit the signals themselves. Main thread.
#pragma once

#include <QObject>

class AppLifecycle : public QObject {
  Q_OBJECT

public:
  static AppLifecycle& shared();

Q_SIGNALS:
  void willResignActive();
  void willTerminate();

private:
  AppLifecycle();
};

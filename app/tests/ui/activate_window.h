// Makes a test's window the active one, which keyboard focus needs.
#pragma once

#include <QTest>
#include <QWidget>

namespace vorel_test {

// Without a window manager a loaded X server may drop the request: ask again before giving up.
inline bool activate(QWidget* window) {
  window->show();
  for (int attempt = 0; attempt < 3; ++attempt) {
    window->raise();
    window->activateWindow();
    if (QTest::qWaitForWindowActive(window)) return true;
  }
  return false;
}

}  // namespace vorel_test

// What the app's benchmarks share: the one QCoreApplication that timers, queued calls and file
// watchers need, and a megabyte of markup.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstring>

namespace app_bench {

// Made once, named `program` (the first call's name).
inline void ensureApplication(const char* program) {
  static char name[64] = {};
  static int argc = 1;
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = [program] {
    std::strncpy(name, program, sizeof name - 1);
    return new QCoreApplication(argc, argv);
  }();
  (void)app;
}

// 1,048,576 UTF-16 units of lines with markup, code and math.
inline QString megabyteOfMarkup() {
  QString text;
  text.reserve(1 << 20);
  while (text.size() < (1 << 20)) text += QStringLiteral("Some *strong* words and #f(x) with $x^2$.\n");
  text.truncate(1 << 20);
  return text;
}

}  // namespace app_bench

// Bytes as the settings file: the store reads whatever it can or starts empty, and what it holds
// writes back as a file that reads the same.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "core/settings/defaults_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir* dir = new QTemporaryDir;
  QString path = dir->filePath(QStringLiteral("defaults.json"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  DefaultsStore store(path);
  store.set(QStringLiteral("fuzz.marker"), true);
  DefaultsStore reread(path);
  if (!reread.boolean(QStringLiteral("fuzz.marker"))) std::abort();
  return 0;
}

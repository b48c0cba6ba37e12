// The Vorel program. Until the windows arrive it only runs the switches that edit its settings.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "core/settings/defaults_command.h"
#include "core/settings/defaults_store.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  if (auto status = runDefaultsCommand(arguments, DefaultsStore::standard())) return *status;
  std::fprintf(stderr, "usage: vorel --defaults-write KEY JSON | vorel --defaults-delete KEY\n");
  return arguments.isEmpty() ? 0 : 2;
}

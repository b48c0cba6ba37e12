/*
 * Turns a command-line switch into one DefaultsStore change and an exit status, or steps aside
 * when the first argument is neither switch.
 */
#include "core/settings/defaults_command.h"

#include <cstdio>

#include "core/settings/defaults_store.h"

namespace {

int usage(const char* text) {
  std::fprintf(stderr, "Vorel: %s\nusage: vorel --defaults-write KEY JSON | vorel --defaults-delete KEY\n", text);
  return 2;
}

}  // namespace

std::optional<int> runDefaultsCommand(const QStringList& arguments, DefaultsStore& store) {
  if (arguments.isEmpty()) return std::nullopt;
  const QString& command = arguments.front();
  if (command == QLatin1String("--defaults-write")) {
    if (arguments.size() != 3 || arguments[1].isEmpty()) return usage("--defaults-write takes a key and a JSON value");
    // Parsed before anything is stored, so a bad value leaves the settings untouched. 14 becomes a
    // number and "14" in quotes a text; null is refused too.
    auto value = DefaultsStore::parseValue(arguments[2].toUtf8());
    if (!value) return usage("the value is not JSON (a text needs its quotes: '\"text\"')");
    store.set(arguments[1], *value);
    return 0;
  }
  if (command == QLatin1String("--defaults-delete")) {
    if (arguments.size() != 2 || arguments[1].isEmpty()) return usage("--defaults-delete takes a key");
    store.remove(arguments[1]);
    return 0;
  }
  return std::nullopt;
}

// Bytes as a template manifest: a map or none, never a crash; every value holds exactly one of a
// string and an array, and every key names its section.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "core/templates/mini_toml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<MiniTOML::Map> map = MiniTOML::parse(bytes);
  if (!map) return 0;
  for (auto entry = map->cbegin(); entry != map->cend(); ++entry) {
    if (entry->string.has_value() == entry->array.has_value()) std::abort();
    if (!entry.key().contains(QLatin1Char('.'))) std::abort();
  }
  return 0;
}

// The bibliography pane's fast reader of the bridge's JSON against the general one. The bytes are
// read twice: as JSON, where whatever the fast reader accepts must decode to what QJsonDocument
// gives; and as a bibliography text for the real bridge, whose every answer the fast reader must
// accept, with the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "core/bibliography/bib_bridge_json.h"
#include "core/compile/runel_bridge.h"

namespace {

void checkAgreement(const QString& json, bool mustAccept) {
  const std::optional<QList<BibBridgeJson::Entry>> fast = BibBridgeJson::readCompact(json);
  if (!fast) {
    if (mustAccept) std::abort();
    return;
  }
  const std::optional<QList<BibBridgeJson::Entry>> general = BibBridgeJson::readGeneral(json);
  if (!general || *general != *fast) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  checkAgreement(text, false);
  if (std::optional<QString> json = RunelBridge::bibParse(text)) checkAgreement(*json, true);
  return 0;
}

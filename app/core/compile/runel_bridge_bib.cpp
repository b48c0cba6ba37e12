/*
 * Passes the text to the bridge as UTF-8, copies the JSON reply into a QString, then frees it.
 */
#include "core/compile/runel_bridge.h"

#include "core/compile/bridge_api.h"

namespace RunelBridge {

std::optional<QString> bibParse(const QString& text) {
  const BridgeApi& api = BridgeApi::current();
  char* json = api.bibParse(text.toUtf8().constData());
  if (!json) return std::nullopt;
  QString copy = QString::fromUtf8(json);
  api.freeString(json);
  return copy;
}

}  // namespace RunelBridge

/*
 * Registers the compiled-in resources on the first call, not again.
 */
#include "ui/shell/vorel_resources.h"

#include <QtGlobal>

void ensureVorelResources() {
  static const bool once = [] {
    Q_INIT_RESOURCE(vorel);
    return true;
  }();
  (void)once;
}

/*
 * Calls the bridge twice in a fixed order; the form without arguments uses the standard defaults,
 * the other its caller's.
 */
#include "core/shell/launch_task.h"

#include "core/compile/runel_bridge.h"
#include "core/settings/defaults_store.h"
#include "core/packages/package_library.h"

void runLaunchTask() { runLaunchTask(DefaultsStore::standard()); }

void runLaunchTask(const DefaultsStore& defaults) {
  RunelBridge::setLocalNamespaces(PackageLibrary::loadLocalNamespaces(defaults));
  RunelBridge::loadPackageIndex();
}

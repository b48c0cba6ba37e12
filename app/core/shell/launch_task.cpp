#include "core/shell/launch_task.h"

#include "core/settings/package_library.h"

void runLaunchTask() {
  const auto namespaces = PackageLibrary::loadLocalNamespaces();
  // TODO: hand the namespaces to the bridge once it has an entry for them; until then packages
  // under local namespaces do not resolve.
  (void)namespaces;
}

// The work the app does once at launch, off the first window's path: the local package
// namespaces are read, then handed to the bridge once it takes them (not yet).
#pragma once

void runLaunchTask();

// The work the app does once at launch, off the first window's path: the local package
// namespaces go to the bridge (an empty list too, so it starts from what is stored), then the
// bridge loads its package index, which may wait on the network.
#pragma once

class DefaultsStore;

void runLaunchTask();
void runLaunchTask(const DefaultsStore& defaults);

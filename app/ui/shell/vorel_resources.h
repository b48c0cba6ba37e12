// The user interface's compiled-in resources (":/icons", ":/about"). They sit in a static library,
// whose initialiser the linker would drop unreferenced: whoever reads them calls this first.
#pragma once

void ensureVorelResources();

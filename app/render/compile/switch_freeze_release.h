// The freeze gate's release on a compiler's next settled preview state.
#pragma once

#include "core/compile/switch_freeze_gate.h"

class RunelCompiler;

// Ends a freeze when `compiler`'s preview state next becomes ready (after the page renders when
// `awaitPageRenders`) or failed; the state it holds now does not count.
SwitchFreezeGate::Release freezeUntilFirstRender(RunelCompiler& compiler, bool awaitPageRenders);

// The switch that turns memoisation off, for measuring what it saves and for checking that a
// document gives the same output without it.
#pragma once

namespace runel::memo {

// Whether memoised functions consult and fill their caches; on by default. Switched off, every
// call runs its body and records straight into the caller's recorders.
bool enabled();
void set_enabled(bool on);

}  // namespace runel::memo

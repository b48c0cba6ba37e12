// Milliseconds of monotonic time since an arbitrary start, the clock of every timing. Any thread.
#pragma once

double uptimeMs();

/*
 * Reads the steady clock, so wall-clock changes never shift a timing.
 */
#include "core/compile/uptime.h"

#include <chrono>

double uptimeMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(now).count();
}

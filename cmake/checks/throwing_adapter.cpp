// An adapter over a throwing library compiles with exceptions and catches at its boundary.
#include <stdexcept>

int runel_throwing_adapter_check(int x) {
  try {
    if (x < 0) throw std::invalid_argument("negative");
    return x;
  } catch (...) {
    return 0;
  }
}

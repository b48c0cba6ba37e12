#include "runel/utils/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace runel {

void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace runel

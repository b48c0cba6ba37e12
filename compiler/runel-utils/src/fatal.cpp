/*
 * Writes a message and a newline to stderr, flushes, and aborts, so no destructors or exit
 * handlers run.
 */
#include "runel/utils/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runel/utils/result.h"

namespace runel {

void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

void detail::result_misuse(const char* what) {
  std::string_view accessor = what;
  // The accessor's name tells which side was wanted; the result therefore holds the opposite one.
  bool wants_value = accessor.ends_with("value");
  fatal(std::string(accessor) + (wants_value ? " called on a result that holds an error"
                                             : " called on a result that holds a value"));
}

}  // namespace runel

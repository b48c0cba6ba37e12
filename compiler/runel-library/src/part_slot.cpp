/*
 * Stops a call into an unlinked part with a fatal error naming it.
 */
#include "runel/library/part_slot.h"

#include <string>

#include "runel/utils/fatal.h"

namespace runel {

void part_not_linked(const char* part) {
  fatal(std::string("a part of the library was called, but this program does not link ") + part);
}

}  // namespace runel

// Opening a file of a project without ever leaving the project's folder: symbolic links are
// followed while they stay below it, and one that leads out (an absolute target, or ".." above the
// folder) fails with EXDEV, as does anything else that would resolve outside.
#pragma once

#include <cstdint>
#include <string_view>

namespace runel::kit {

enum class BeneathMethod : uint8_t {
  // The kernel's resolution (openat2 with RESOLVE_BENEATH) where it is available, else the walk.
  Best,
  // Our own walk, one name at a time: for kernels without openat2, and for tests of the walk.
  Walk,
};

// Opens `relative` ("a/b.rnl"; empty for the folder itself) below the folder `root` (a descriptor)
// for reading with close-on-exec and without blocking. Returns the descriptor, or -1 with errno set.
int open_beneath(int root, std::string_view relative, BeneathMethod method = BeneathMethod::Best);

}  // namespace runel::kit

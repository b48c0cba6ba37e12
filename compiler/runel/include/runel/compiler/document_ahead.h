// A compile's hand-off of the document it will most likely return, before it returns it.
//
// An edit's compile lays its later iterations out beside the first, each on what the last
// compile's iterations read. The last of them is most likely the document the compile returns,
// unless its own questions or those of the iterations before it are answered otherwise: work that
// needs only the output (the export) can start on it while they are still laid out and checked.
#pragma once

#include <atomic>

#include "runel/compiler/compile.h"

namespace runel {

class DocumentAhead {
 public:
  // Called at most once per compile, from a layout thread, while other layouts run. The document
  // is only borrowed for the call. The compile returns a document with the same introspector
  // (`PagedDocument::introspector`) only if it is this one.
  virtual void take(const PagedDocument& document) = 0;

 protected:
  ~DocumentAhead() = default;
};

// `compile`, handing `ahead` the likely output as soon as it is laid out (compiles that keep
// their caches only; none when nothing was laid out ahead). While `cancel` is set, the compile
// stops at its next loop turn, iteration or page and fails with `CompileResult::cancelled`.
CompileResult compile(const World& world, CacheUse caches, DocumentAhead* ahead,
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace runel

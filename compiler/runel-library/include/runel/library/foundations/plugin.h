// Plugin: a WebAssembly module loaded for calls, and PluginFunc, one exported function of it.
//
// TODO: compiling the module, the instance pool, transitions and the call protocol come with the
// WebAssembly interpreter; until then a plugin only holds its module bytes and lineage, and calling
// one of its functions fails. A Plugin is a handle onto a shared record (one atomic increment to
// copy) that never changes once built, so any thread may read it. A PluginFunc pairs a plugin with
// an export name and is shared by the function values that refer to it.
#pragma once

#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/bytes.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Plugin {
 public:
  // A plugin of these module bytes that has not been compiled: lineage 0, no snapshot.
  static Plugin unloaded(Bytes bytes);

  const Bytes& bytes() const { return m_inner->bytes; }
  u128 lineage() const { return m_inner->lineage; }

  // The module bytes' content hash, then the lineage.
  template <class H>
  void hash(H& h) const;
  // Equal module bytes (by their content hashes) and equal lineages, byte for byte.
  bool eq(const Plugin& other) const;
  friend bool operator==(const Plugin& a, const Plugin& b) { return a.eq(b); }

 private:
  struct Inner {
    Bytes bytes;
    u128 lineage = 0;
  };
  explicit Plugin(Arc<Inner> inner) : m_inner(std::move(inner)) {}

  Arc<Inner> m_inner;
};

struct PluginFunc {
  Plugin plugin;
  SharedString name;  // the export name

  // Runs the export on the byte buffers and returns the buffer it produced, or why it failed.
  MessageResult<Bytes> call(std::vector<Bytes> args) const;

  friend bool operator==(const PluginFunc&, const PluginFunc&) = default;
};

}  // namespace runel

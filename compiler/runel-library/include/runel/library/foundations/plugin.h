// Plugin: a loaded WebAssembly module, and PluginFunc, one exported function of it.
//
// A Plugin is a handle onto a shared record (one atomic increment to copy) that never changes once
// built except for its pool of idle instances, so any thread may read and call it: each call takes
// an instance from the pool (or makes one) and gives it back when it succeeded, unless the pool
// already keeps its few idle instances. Its identity is the module bytes' content hash and its
// lineage: 0 when loaded, derived at each transition. Derived plugins share their parent's compiled
// program and start their instances from the memory the transition left. A PluginFunc pairs a
// plugin with an export name and is shared by the function values that refer to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/bytes.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Module;
struct PluginProgram;
struct PluginPool;
struct Snapshot;

class Plugin {
 public:
  // Compiles the module, checks that it exports its memory and makes a first instance. `name` is
  // the file the bytes came from, for messages (empty when they were given as bytes); `budget` is
  // the number of units the start function and each call may run.
  static MessageResult<Plugin> new_(Bytes bytes, SharedString name = {});
  static MessageResult<Plugin> new_(Bytes bytes, SharedString name, uint64_t budget);
  // A plugin of these module bytes that was never compiled (for identity alone): calls fail.
  static Plugin unloaded(Bytes bytes);

  const Bytes& bytes() const { return m_inner->bytes; }
  u128 lineage() const { return m_inner->lineage; }

  // An anonymous module binding one plugin function per exported function, by name.
  Module module() const;
  // Runs the export on a pooled instance; the bytes it sent back, or why it failed.
  MessageResult<Bytes> call(std::string_view name, std::vector<Bytes> args) const;
  // Runs the export and derives a plugin whose instances start from the memory it left.
  MessageResult<Plugin> transition(std::string_view name, std::vector<Bytes> args) const;
  // The instances waiting in the pool, which keeps only a few.
  size_t idle_instances() const;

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
    std::shared_ptr<const PluginProgram> program;  // absent when never compiled
    std::shared_ptr<const Snapshot> snapshot;      // absent for a loaded plugin
    std::shared_ptr<PluginPool> pool;
  };
  explicit Plugin(Arc<Inner> inner) : m_inner(std::move(inner)) {}

  Arc<Inner> m_inner;
};

struct PluginFunc {
  Plugin plugin;
  SharedString name;  // the export name

  // The plugin, then the name; what calls and transitions are memoised by.
  u128 hash128() const;
  // Memoised by the function and the arguments' content hashes.
  MessageResult<Bytes> call(std::vector<Bytes> args) const;
  MessageResult<Module> transition(std::vector<Bytes> args) const;

  friend bool operator==(const PluginFunc&, const PluginFunc&) = default;
};

}  // namespace runel

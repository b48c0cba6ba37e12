// Plugins over the WebAssembly engine: loading, the call protocol and its two host functions, the
// instance pool, transitions and snapshots, and the memos of loads, calls and transitions.
#include "runel/library/foundations/plugin.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "foundations/wasm_engine.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/plugin_cast.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/foundations/plugin.gen.h"
#include "runel/library/loading/data_source.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"
#include "runel/utils/utf8.h"

namespace runel {

// The compiled module, shared by every instance of a plugin and of the plugins derived from it.
struct PluginProgram {
  // Copied into the program as well as into the plugin's Inner; plugins made by a transition take
  // their bytes from the plugin they came from.
  Bytes bytes;
  std::shared_ptr<const wasm::Program> program;
  SharedString name;  // the file it came from; empty for bytes given directly
  // Handed to the compiler when the plugin is loaded; kept here so that out_of_budget can quote
  // the limit.
  uint64_t budget;

  // Why `what` was stopped: it ran out of units.
  SharedString out_of_budget(std::string_view what) const {
    std::string plugin = name.empty() ? std::string("a plugin given as bytes") : "plugin " + name.str();
    return SharedString(fmt::format("{} of {} exceeded the limit of {} instructions", what, plugin, budget));
  }
};

// The memory a transition left: all of it, and its size in pages.
struct Snapshot {
  std::vector<uint8_t> data;
  // Kept beside the data because a restore grows a fresh instance by pages but copies by bytes.
  uint64_t pages = 0;
};

// Where the host functions touched plugin memory out of bounds.
struct MemoryFault {
  uint32_t offset;
  uint32_t length;
  bool write;
};

// The host data of one instance: the call's arguments until the plugin asks for them, what it sent
// back last, and the last fault. The host functions never trap: a fault is reported after the call.
struct CallData final : wasm::Host {
  // Filled by PluginInstance::call and emptied by the first write_args, so asking a second time
  // within one call writes nothing.
  std::vector<Bytes> arguments;
  std::vector<uint8_t> output;
  std::optional<MemoryFault> memory_fault;

  // Writes the arguments back to back from ptr with no separators; the plugin tells them apart by
  // the lengths it got as parameters. Arguments of 3 and 5 bytes at pointer 100 fill 100 to 102
  // and 103 to 107.
  void write_args(wasm::MemoryView memory, uint32_t ptr) override {
    std::vector<Bytes> args = std::exchange(arguments, {});
    uint64_t offset = ptr;
    for (const Bytes& arg : args) {
      uint64_t length = arg.size();
      // The offset is compared first so that the subtraction cannot wrap. With 65536 bytes of
      // memory, offset 65530 and length 10, only 6 bytes remain and the write is refused; the
      // arguments before it have already been written.
      if (offset > memory.size || length > memory.size - offset) {
        memory_fault = MemoryFault{static_cast<uint32_t>(offset), static_cast<uint32_t>(length), true};
        return;
      }
      // An empty argument may have no data pointer, and memcpy must not be given a null one even
      // for zero bytes.
      if (length != 0) std::memcpy(memory.data + offset, arg.deref().data(), length);
      offset += length;
    }
  }

  void send_result(wasm::MemoryView memory, uint32_t ptr, uint32_t len) override {
    // The range first: a length of 0xFFFFFFFF must not size a 4 GiB buffer.
    output.clear();
    if (uint64_t{ptr} > memory.size || uint64_t{len} > memory.size - ptr) {
      memory_fault = MemoryFault{ptr, len, false};
      return;
    }
    // Copied out, so the plugin is free to reuse the range afterwards. A later send_result in the
    // same call replaces this one.
    output.assign(memory.data + ptr, memory.data + ptr + len);
  }
};

// One instance with its host data, which the engine's host functions point at.
struct PluginInstance {
  // The engine holds a pointer to this field, so the struct must stay at one address: it is
  // created on the heap and passed around by unique_ptr. Being declared before the instance, it is
  // also destroyed after it.
  CallData data;
  wasm::InstancePtr instance;

  static MessageResult<std::unique_ptr<PluginInstance>> new_(const PluginProgram& program, const Snapshot* snapshot);
  MessageResult<Bytes> call(const PluginProgram& program, std::string_view name, std::vector<Bytes> args);
};

// Idle instances, most recently returned last; the lock is held only to push and pop.
struct PluginPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<PluginInstance>> idle;
};

// Instantiates the program, which runs its start function, then lays the snapshot's memory over
// the result if there is one. A null snapshot leaves the plugin in the state its start function
// produced.
MessageResult<std::unique_ptr<PluginInstance>> PluginInstance::new_(const PluginProgram& program,
                                                                    const Snapshot* snapshot) {
  TimingScope timing("create plugin instance");
  auto out = std::make_unique<PluginInstance>();
  wasm::Instantiated made = wasm::instantiate(program.program, &out->data);
  // Tested before the missing instance so that a spent budget gets its own message, not the
  // engine's error text.
  if (made.out_of_budget) return Err(program.out_of_budget("the start function"));
  if (!made.instance) return Err(SharedString(made.error));
  out->instance = std::move(made.instance);
  // Whatever the start function left in the host data is not part of a call.
  out->data = CallData{};
  if (snapshot) {
    TimingScope restore("restore snapshot");
    wasm::Instance& instance = *out->instance;
    uint64_t pages = wasm::memory_pages(instance);
    // Only the difference is requested: 2 pages against a snapshot of 5 grows by 3. An instance
    // that is already large enough is left as it is.
    if (pages < snapshot->pages && !wasm::grow_memory(instance, snapshot->pages - pages)) {
      return Err(SharedString("plugin memory could not be restored"));
    }
    // The view is taken after growing, because growth can move the memory and would leave an
    // earlier pointer dangling.
    wasm::MemoryView memory = wasm::memory(instance);
    if (memory.size < snapshot->data.size()) return Err(SharedString("plugin memory could not be restored"));
    if (!snapshot->data.empty()) std::memcpy(memory.data, snapshot->data.data(), snapshot->data.size());
  }
  return out;
}

// Runs one exported function under the call protocol: each parameter is the length of one
// argument, the contents travel through write_args, the output through send_result, and the
// returned integer says whether that output is a result or an error message. The signature is
// checked before anything runs, so a mismatch is reported without entering the plugin.
MessageResult<Bytes> PluginInstance::call(const PluginProgram& program, std::string_view name, std::vector<Bytes> args) {
  std::optional<wasm::Signature> signature = wasm::signature(*instance, name);
  if (!signature) return Err(SharedString(fmt::format("plugin does not export a function `{}`", name)));
  for (bool i32 : signature->params_i32) {
    if (!i32) return Err(SharedString(fmt::format("plugin function `{}` has a parameter that is not a 32-bit integer", name)));
  }
  if (!signature->returns_one_i32) {
    return Err(SharedString(fmt::format("plugin function `{}` does not return exactly one 32-bit integer", name)));
  }
  size_t params = signature->params_i32.size();
  if (params != args.size()) {
    return Err(SharedString(fmt::format("plugin function takes {} argument{}, but {} {} given", params,
                                        params == 1 ? "" : "s", args.size(), args.size() == 1 ? "was" : "were")));
  }
  std::vector<uint32_t> lengths;
  lengths.reserve(args.size());
  // The lengths are collected before the arguments are moved into the host data, which leaves args
  // empty.
  for (const Bytes& arg : args) lengths.push_back(static_cast<uint32_t>(arg.size()));
  data.arguments = std::move(args);
  wasm::CallOutcome outcome = wasm::call(*instance, name, lengths);
  if (outcome.out_of_budget) {
    return Err(SharedString("plugin panicked: " + program.out_of_budget(fmt::format("function `{}`", name)).str()));
  }
  if (!outcome.ok) return Err(SharedString("plugin panicked: " + outcome.error));
  // A fault outranks the return code: a plugin that answers 0 after a bad pointer still fails.
  // Taking the value also resets the field for the next call.
  if (std::optional<MemoryFault> fault = std::exchange(data.memory_fault, std::nullopt)) {
    const char* kind = fault->write ? "write" : "read";
    return Err(SharedString(fmt::format("plugin tried to {} out of bounds: pointer {:#x} is out of bounds for {} of length {}",
                                        kind, fault->offset, kind, fault->length)));
  }
  std::vector<uint8_t> output = std::exchange(data.output, {});
  // Code 0 makes the output the result, and code 1 makes it an error message, so output "bad
  // input" becomes "plugin errored with: bad input". Other codes break the protocol and their
  // output is discarded.
  switch (outcome.code) {
    case 0: return Bytes::from_vec(std::move(output));
    case 1: {
      std::string_view text(reinterpret_cast<const char*>(output.data()), output.size());
      if (validate_utf8(text).is_err()) return Err(SharedString("plugin errored, but did not return a valid error message"));
      return Err(SharedString(fmt::format("plugin errored with: {}", text)));
    }
    default: return Err(SharedString("plugin did not respect the protocol"));
  }
}

namespace {

// Takes the most recently returned instance, or gives null when none is idle, which acquire
// answers by creating one.
std::unique_ptr<PluginInstance> pop(PluginPool& pool) {
  std::lock_guard lock(pool.mutex);
  if (pool.idle.empty()) return nullptr;
  std::unique_ptr<PluginInstance> out = std::move(pool.idle.back());
  pool.idle.pop_back();
  return out;
}

// Keeps the instance unless the pool is full; one it does not keep is released outside the lock.
void push(PluginPool& pool, std::unique_ptr<PluginInstance> instance) {
  // The guard is a local and so is destroyed before the parameter: an instance that was not moved
  // into the pool is torn down after the mutex is released.
  std::lock_guard lock(pool.mutex);
  if (pool.idle.size() < wasm::kMaxIdleInstances) pool.idle.push_back(std::move(instance));
}

}  // namespace

MessageResult<Plugin> Plugin::new_(Bytes bytes, SharedString name) {
  return new_(std::move(bytes), std::move(name), wasm::kDefaultBudget);
}

// Loads in steps that each fail with a message: compile, look for the exported memory, then create
// a first instance. That instance is made eagerly so that a failing start function is reported at
// load and not at the first call; it then becomes the pool's first idle one.
MessageResult<Plugin> Plugin::new_(Bytes bytes, SharedString name, uint64_t budget) {
  if (!wasm::available()) return Err(SharedString("this program was built without WebAssembly plugins"));
  std::span<const uint8_t> view = bytes.deref();
  wasm::Compiled compiled = wasm::compile(view.data(), view.size(), budget);
  if (!compiled.program) return Err(SharedString("failed to load WebAssembly module (" + compiled.error + ")"));
  bool memory = false;
  for (const wasm::Export& e : wasm::exports(*compiled.program)) {
    // The name alone is not enough: a function or global exported as "memory" is rejected too.
    if (e.name == "memory") memory = e.kind == wasm::ExportKind::Memory;
  }
  if (!memory) return Err(SharedString("plugin does not export its memory"));
  auto program = std::make_shared<const PluginProgram>(
      PluginProgram{bytes, std::move(compiled.program), std::move(name), budget});
  std::unique_ptr<PluginInstance> first = RUNEL_TRY(PluginInstance::new_(*program, nullptr));
  auto pool = std::make_shared<PluginPool>();
  pool->idle.push_back(std::move(first));
  // Lineage 0 and a null snapshot mark a plugin that no transition has touched.
  return Plugin(Arc<Inner>::make(Inner{std::move(bytes), 0, std::move(program), nullptr, std::move(pool)}));
}

// Holds bytes without a program, snapshot or pool. Calls and transitions on it return an internal
// error, its module is empty, and it reports no idle instances.
Plugin Plugin::unloaded(Bytes bytes) { return Plugin(Arc<Inner>::make(Inner{std::move(bytes), 0, nullptr, nullptr, nullptr})); }

// Binds each exported function to a copy of this plugin. Signatures are not looked at here, so a
// function with unsuitable parameters appears in the module and fails only when called.
Module Plugin::module() const {
  Scope scope;
  if (m_inner->program) {
    for (const wasm::Export& e : wasm::exports(*m_inner->program->program)) {
      if (e.kind != wasm::ExportKind::Func) continue;
      scope.define_value(e.name, Value(Func::from(PluginFunc{*this, SharedString(e.name)})));
    }
  }
  return Module::anonymous(std::move(scope));
}

namespace {

// An idle instance of the plugin's pool, or a new one from its program and snapshot.
MessageResult<std::unique_ptr<PluginInstance>> acquire(const PluginProgram& program, const Snapshot* snapshot,
                                                       PluginPool& pool) {
  // An idle instance is handed out as its last call left it; the snapshot is applied only when a
  // new one is built.
  if (std::unique_ptr<PluginInstance> idle = pop(pool)) return idle;
  return PluginInstance::new_(program, snapshot);
}

}  // namespace

// The instance belongs to this call alone while it runs, so concurrent calls each use their own
// and the pool's lock is not held during execution.
MessageResult<Bytes> Plugin::call(std::string_view name, std::vector<Bytes> args) const {
  if (!m_inner->program) return Err(diag::internal_error("plugin was never loaded").message());
  std::unique_ptr<PluginInstance> instance =
      RUNEL_TRY(acquire(*m_inner->program, m_inner->snapshot.get(), *m_inner->pool));
  // A failed instance is dropped: a trap may have left it anywhere.
  Bytes output = RUNEL_TRY(instance->call(*m_inner->program, name, std::move(args)));
  push(*m_inner->pool, std::move(instance));
  return output;
}

// Runs the function for its effect on memory and returns a new plugin that starts from that
// memory. The program is shared, so nothing is compiled again, and this plugin's own snapshot and
// lineage stay unchanged.
MessageResult<Plugin> Plugin::transition(std::string_view name, std::vector<Bytes> args) const {
  if (!m_inner->program) return Err(diag::internal_error("plugin was never loaded").message());
  StableHasher h;
  // Chaining the previous lineage makes the whole history count, including its order: running `a`
  // then `b` gives a different lineage from `b` then `a`.
  h.write_u128(lineage());
  h.write_str(name);
  h.write_usize(args.size());
  for (const Bytes& arg : args) h.write_u128(arg.hash128());
  u128 lineage = h.finish128();

  std::unique_ptr<PluginInstance> instance =
      RUNEL_TRY(acquire(*m_inner->program, m_inner->snapshot.get(), *m_inner->pool));
  // The bytes the function sends back are dropped; only its failure matters.
  RUNEL_TRY(instance->call(*m_inner->program, name, std::move(args)));
  auto snapshot = std::make_shared<Snapshot>();
  {
    TimingScope timing("save snapshot");
    wasm::MemoryView memory = wasm::memory(*instance->instance);
    snapshot->data.assign(memory.data, memory.data + memory.size);
    snapshot->pages = wasm::memory_pages(*instance->instance);
  }
  auto pool = std::make_shared<PluginPool>();
  // The instance that ran already holds the new state, so it seeds the derived plugin's pool. It
  // must not return to this plugin's pool, whose calls expect the state from before the
  // transition.
  pool->idle.push_back(std::move(instance));
  return Plugin(Arc<Inner>::make(Inner{bytes(), lineage, m_inner->program, std::move(snapshot), std::move(pool)}));
}

size_t Plugin::idle_instances() const {
  if (!m_inner->pool) return 0;
  std::lock_guard lock(m_inner->pool->mutex);
  return m_inner->pool->idle.size();
}

// Covers the same two things that eq compares, so equal plugins hash equally. The name and the
// budget take part in neither.
template <class H>
void Plugin::hash(H& h) const {
  h.write_u128(bytes().hash128());
  h.write_u128(lineage());
}
template void Plugin::hash(StableHasher&) const;
template void Plugin::hash(DynHasher&) const;

bool Plugin::eq(const Plugin& other) const {
  return m_inner.ptr_eq(other.m_inner) || (bytes().eq(other.bytes()) && lineage() == other.lineage());
}

namespace {

// Allocated once and not deleted, so no destructor runs at exit while something might still use
// the cache. The two caches below do the same.
memo::Cache<MessageResult<Module>>& load_cache() {
  static auto* cache = new memo::Cache<MessageResult<Module>>("plugin_load");
  return *cache;
}

memo::Cache<MessageResult<Bytes>>& call_cache() {
  static auto* cache = new memo::Cache<MessageResult<Bytes>>("plugin_call");
  return *cache;
}

memo::Cache<MessageResult<Module>>& transition_cache() {
  static auto* cache = new memo::Cache<MessageResult<Module>>("plugin_transition");
  return *cache;
}

// The function's hash brings in the plugin's bytes, its lineage and the function name, so the same
// call on a derived plugin gets a separate entry.
u128 call_key(const PluginFunc& func, const std::vector<Bytes>& args) {
  StableHasher h;
  h.write_u128(func.hash128());
  for (const Bytes& arg : args) h.write_u128(arg.hash128());
  return h.finish128();
}

}  // namespace

u128 PluginFunc::hash128() const {
  StableHasher h;
  plugin.hash(h);
  h.write_str(name.view());
  return h.finish128();
}

// The key is computed before the closure can move the arguments away. A remembered result is
// returned without running the plugin, so a function's output should depend only on its arguments
// and the plugin's state.
MessageResult<Bytes> PluginFunc::call(std::vector<Bytes> args) const {
  TimingScope timing("call plugin");
  return call_cache().call(call_key(*this, args), [&]() { return plugin.call(name.view(), std::move(args)); });
}

MessageResult<Module> PluginFunc::transition(std::vector<Bytes> args) const {
  TimingScope timing("transition plugin");
  return transition_cache().call(call_key(*this, args), [&]() -> MessageResult<Module> {
    Plugin derived = RUNEL_TRY(plugin.transition(name.view(), std::move(args)));
    return derived.module();
  });
}

HintedResult<PluginFunc> FromValue<PluginFunc>::from_value(Value v) {
  Func func = RUNEL_TRY(FromValue<Func>::from_value(std::move(v)));
  if (const PluginFunc* plugin = func.plugin_func()) return *plugin;
  return Err(HintedString::new_(SharedString("expected plugin function")));
}

namespace plugin_func {

SourceResult<Module> plugin(Engine& engine, Spanned<DataSource> source) {
  Bytes bytes;
  SharedString name;
  // With a world, the source is loaded through it and a file gives its name to the plugin. Without
  // one, only bytes given directly work, and the name stays empty.
  if (engine.world) {
    LoadedData loaded = RUNEL_TRY(Load::load(source, *engine.world));
    bytes = std::move(loaded.data);
    if (loaded.file) name = loaded.file->fmt();
  } else if (const Bytes* given = source.v.bytes()) {
    bytes = *given;
  } else {
    return Err(Diagnostics{CompilerDiagnostic::error_at(source.span, SharedString("cannot access file system from here"))});
  }
  TimingScope timing("load plugin");
  // Equal bytes are one plugin and one module wherever they come from, so the messages name the
  // file they were first loaded from.
  MessageResult<Module> module = load_cache().call(bytes.hash128(), [&]() -> MessageResult<Module> {
    Plugin plugin = RUNEL_TRY(Plugin::new_(bytes, name));
    return plugin.module();
  });
  // The remembered error is a bare message; the span is added here so that each use points at its
  // own source.
  if (module.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(source.span, module.release_error())});
  return module.release_value();
}

MessageResult<Module> transition(PluginFunc func, std::vector<Bytes> arguments) {
  return func.transition(std::move(arguments));
}

}  // namespace plugin_func

}  // namespace runel

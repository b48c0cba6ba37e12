// The WebAssembly interpreter as plugins see it: wabt behind plain types. Only wasm_engine.cpp
// includes wabt; it is compiled as C++17, so this header includes C++17 standard headers only.
//
// Modules are untrusted. Loading refuses memories above the memory cap, tables above 2^20 entries
// and functions above 50,000 locals (wabt would abort on allocations past those) and blocks nested
// deeper than 10,000 (walking them recurses), lowers larger maxima so that growing past them
// answers -1, and meters the code: an appended i64 global is charged at each function entry and
// loop header and before each bulk memory or table operation, and running it below zero stops the
// plugin. These are the plugin engine's limits; the pool's cap is here too, so that every figure
// bounding a plugin stands in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The entries are weak: the part is linked whole by the programs that run plugins (through
// `runel-plugins`), and left out of the editor's shared bridge, since Debian's libwabt.a is not
// position-independent code. Without it, `available()` is false and nothing else may be called.
#define RUNEL_WASM_ENTRY [[gnu::weak]]

namespace runel::wasm {

// 256 MiB of linear memory per instance: plugins of real documents use a few MiB, and every pooled
// instance and every snapshot may hold this much.
inline constexpr uint64_t kMaxMemoryPages = 4096;
inline constexpr uint64_t kMaxTableEntries = uint64_t{1} << 20;
inline constexpr uint64_t kMaxLocals = 50000;
inline constexpr uint64_t kMaxNesting = 10000;
// The units one call (or the start function) may run. A unit is one instruction the interpreter
// executes, the metering's own included, so that loops of every shape run about as many units a
// second: about 100 million on a 2.6 GHz server core (70 to 130 million beside other work), where
// an endless loop stops after about three seconds; a slower machine takes longer, never more units.
inline constexpr uint64_t kDefaultBudget = 300'000'000;
// A bulk operation is charged one unit per 64 bytes it moves, a table entry counting as 8 bytes,
// before it runs: memory.copy moves some 64 bytes in the time of one instruction, memory.fill more.
inline constexpr unsigned kBulkBytesPerUnitLog2 = 6;
inline constexpr unsigned kTableEntriesPerUnitLog2 = 3;
// The idle instances a plugin's pool keeps; more, made by simultaneous calls, are released when
// they come back, so that idle memory stays within four instances per plugin.
inline constexpr size_t kMaxIdleInstances = 4;

// The import module and fields of the two host functions.
inline constexpr std::string_view kHostModule = "runel_env";
inline constexpr std::string_view kSendResult = "wasm_minimal_protocol_send_result_to_host";
inline constexpr std::string_view kWriteArgs = "wasm_minimal_protocol_write_args_to_buffer";

// An instance's linear memory while a host function runs: `size` bytes at `data`.
struct MemoryView {
  uint8_t* data = nullptr;
  uint64_t size = 0;
};

// What the host functions of an instance forward to; it never traps the plugin.
class Host {
 public:
  virtual void send_result(MemoryView memory, uint32_t ptr, uint32_t len) = 0;
  virtual void write_args(MemoryView memory, uint32_t ptr) = 0;

 protected:
  ~Host() = default;
};

enum class ExportKind : uint8_t { Func, Table, Memory, Global, Tag };

struct Export {
  std::string name;
  ExportKind kind;
};

// A compiled and validated module, shared by all its instances; read from any thread.
class Program;

struct Compiled {
  std::shared_ptr<const Program> program;
  std::string error;  // when there is no program: wabt's first error line, or our limit's text
};
// Validates the bytes as given (so errors keep their offsets), checks the limits and adds the
// metering. `budget` bounds the start function and each call; `meter` false leaves the code as
// it is, unbounded in time (for measuring what metering costs).
RUNEL_WASM_ENTRY Compiled compile(const uint8_t* data, size_t size, uint64_t budget = kDefaultBudget, bool meter = true);

// The exports in ascending byte-wise order of their names.
RUNEL_WASM_ENTRY const std::vector<Export>& exports(const Program& program);

// One instance in a store of its own; used by one thread at a time.
class Instance;

RUNEL_WASM_ENTRY void destroy(Instance* instance);
struct InstanceDeleter {
  void operator()(Instance* instance) const { destroy(instance); }
};
using InstancePtr = std::unique_ptr<Instance, InstanceDeleter>;

struct Instantiated {
  InstancePtr instance;
  std::string error;  // wabt's text alone
  bool out_of_budget = false;  // the start function ran out of units; `error` is then empty
};
// Binds the two host functions to `host` (which must outlive the instance; other imports get
// nothing, so instantiating fails on them) and runs the start function.
RUNEL_WASM_ENTRY Instantiated instantiate(std::shared_ptr<const Program> program, Host* host);

// The shape of an exported function, as the call protocol checks it.
struct Signature {
  std::vector<bool> params_i32;  // per parameter: whether it is a 32-bit integer
  bool returns_one_i32 = false;
};
RUNEL_WASM_ENTRY std::optional<Signature> signature(Instance& instance, std::string_view name);

struct CallOutcome {
  bool ok = false;
  int32_t code = -1;   // the result, when ok
  std::string error;   // the trap's text otherwise
  bool out_of_budget = false;  // the call ran out of units; `error` is then empty
};
// Calls the exported function with the parameters under a fresh budget.
RUNEL_WASM_ENTRY CallOutcome call(Instance& instance, std::string_view name, const std::vector<uint32_t>& params);

// The exported memory `memory`, which loading checks for.
RUNEL_WASM_ENTRY MemoryView memory(Instance& instance);
RUNEL_WASM_ENTRY uint64_t memory_pages(Instance& instance);
RUNEL_WASM_ENTRY bool grow_memory(Instance& instance, uint64_t pages);

// Whether the interpreter is linked into this program.
inline bool available() { return &compile != nullptr; }

}  // namespace runel::wasm

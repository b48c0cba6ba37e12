// wabt behind the plugin engine's plain types: loading with our bounds and metering, instances in
// stores of their own, the host function binder and calls. wabt has no engine or linker; a program
// keeps the features, the validated module description and what each import binds to.
#include "wasm_engine.h"

#include <wabt/binary-reader-ir.h>
#include <wabt/binary-reader-nop.h>
#include <wabt/binary-reader.h>
#include <wabt/binary-writer.h>
#include <wabt/cast.h>
#include <wabt/error-formatter.h>
#include <wabt/feature.h>
#include <wabt/interp/binary-reader-interp.h>
#include <wabt/interp/interp.h>
#include <wabt/ir.h>
#include <wabt/stream.h>

#include <algorithm>
#include <utility>

namespace runel::wasm {

namespace interp = wabt::interp;

namespace {

enum class Binding : uint8_t { None, SendResult, WriteArgs };

}  // namespace

class Program {
 public:
  wabt::Features features;
  interp::ModuleDesc desc;
  uint64_t budget = kDefaultBudget;
  wabt::Index fuel_global = 0;      // the metering global, among the instance's globals
  wabt::Index memory_export = 0;    // the position of the export `memory`, when there is one
  bool has_memory_export = false;
  bool metered = true;
  std::vector<Binding> imports;     // per import
  std::vector<Export> exports;      // sorted by name
  std::vector<wabt::Index> positions;  // of each sorted export among the module's exports
};

class Instance {
 public:
  Instance(std::shared_ptr<const Program> program, Host* host)
      : program(std::move(program)), store(this->program->features), host(host) {}

  std::shared_ptr<const Program> program;
  interp::Store store;  // first, so it goes last
  Host* host;
  interp::Module::Ptr module;
  interp::Instance::Ptr inst;
  interp::Memory::Ptr memory;
  interp::Global::Ptr fuel;
  std::unique_ptr<interp::Thread> thread;
};

namespace {

std::string first_line(const wabt::Errors& errors) {
  std::string text = wabt::FormatErrorsToString(errors, wabt::Location::Type::Binary);
  size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text.empty() ? std::string("invalid module") : text;
}

wabt::ReadBinaryOptions read_options(const wabt::Features& features) {
  return wabt::ReadBinaryOptions(features, nullptr, /*read_debug_names=*/false, /*stop_on_first_error=*/true,
                                 /*fail_on_custom_section_error=*/true);
}

// The fuel global and, once a bulk operation needs it, the function's scratch local for lengths.
struct Meter {
  wabt::Index fuel;
  wabt::Index scratch;
  bool scratch_used = false;
};

// The instructions of a charge that does not stop the plugin: the subtraction's three, then the
// store, the reload, the comparison and the `if`.
constexpr uint64_t kChargeCost = 8;

// Ends a charge whose new fuel is on the stack: store it, and trap when it is below zero.
void push_check(std::vector<std::unique_ptr<wabt::Expr>>& seq, wabt::Index fuel) {
  using namespace wabt;
  seq.push_back(std::make_unique<GlobalSetExpr>(Var(fuel, Location())));
  seq.push_back(std::make_unique<GlobalGetExpr>(Var(fuel, Location())));
  seq.push_back(std::make_unique<ConstExpr>(Const::I64(0)));
  seq.push_back(std::make_unique<CompareExpr>(Opcode::I64LtS));
  auto check = std::make_unique<IfExpr>();
  check->true_.exprs.push_back(std::make_unique<UnreachableExpr>());
  seq.push_back(std::move(check));
}

// Puts the charge of `cost` units at the front of `list`.
void charge(wabt::ExprList& list, uint64_t cost, wabt::Index fuel) {
  using namespace wabt;
  std::vector<std::unique_ptr<Expr>> seq;
  seq.push_back(std::make_unique<GlobalGetExpr>(Var(fuel, Location())));
  seq.push_back(std::make_unique<ConstExpr>(Const::I64(cost)));
  seq.push_back(std::make_unique<BinaryExpr>(Opcode::I64Sub));
  push_check(seq, fuel);
  for (size_t i = seq.size(); i-- > 0;) list.push_front(std::move(seq[i]));
}

// The log2 of the length a bulk operation moves per unit, or -1 for any other instruction. The
// length is its last operand, an i32 while 64-bit memories stay switched off.
int bulk_shift(wabt::ExprType type) {
  using wabt::ExprType;
  switch (type) {
    case ExprType::MemoryFill:
    case ExprType::MemoryCopy:
    case ExprType::MemoryInit: return kBulkBytesPerUnitLog2;
    case ExprType::TableFill:
    case ExprType::TableCopy:
    case ExprType::TableInit: return kTableEntriesPerUnitLog2;
    default: return -1;
  }
}

// Puts before `at` the charge of the length on top of the stack, leaving the stack as it was;
// the units it runs.
uint64_t charge_length(wabt::ExprList& list, wabt::ExprList::iterator at, unsigned shift, Meter& m) {
  using namespace wabt;
  m.scratch_used = true;
  std::vector<std::unique_ptr<Expr>> seq;
  seq.push_back(std::make_unique<LocalTeeExpr>(Var(m.scratch, Location())));
  seq.push_back(std::make_unique<GlobalGetExpr>(Var(m.fuel, Location())));
  seq.push_back(std::make_unique<LocalGetExpr>(Var(m.scratch, Location())));
  seq.push_back(std::make_unique<ConvertExpr>(Opcode::I64ExtendI32U));
  seq.push_back(std::make_unique<ConstExpr>(Const::I64(shift)));
  seq.push_back(std::make_unique<BinaryExpr>(Opcode::I64ShrU));
  seq.push_back(std::make_unique<BinaryExpr>(Opcode::I64Sub));
  push_check(seq, m.fuel);
  uint64_t cost = seq.size();
  for (std::unique_ptr<Expr>& expr : seq) list.insert(at, std::move(expr));
  return cost;
}

// The units of a straight pass through `list`, loops counted as one: each loop body is charged
// at its own header, so every backward branch pays for the pass it starts.
uint64_t meter(wabt::ExprList& list, Meter& m) {
  using namespace wabt;
  uint64_t cost = 0;
  for (auto it = list.begin(); it != list.end(); ++it) {
    Expr& expr = *it;
    cost++;
    switch (expr.type()) {
      case ExprType::Block: cost += meter(cast<BlockExpr>(&expr)->block.exprs, m); break;
      case ExprType::If: {
        auto* e = cast<IfExpr>(&expr);
        cost += meter(e->true_.exprs, m) + meter(e->false_, m);
        break;
      }
      case ExprType::Try: {
        auto* e = cast<TryExpr>(&expr);
        cost += meter(e->block.exprs, m);
        for (Catch& c : e->catches) cost += meter(c.exprs, m);
        break;
      }
      case ExprType::Loop: {
        ExprList& body = cast<LoopExpr>(&expr)->block.exprs;
        charge(body, meter(body, m) + kChargeCost, m.fuel);
        break;
      }
      default:
        if (int shift = bulk_shift(expr.type()); shift >= 0) cost += charge_length(list, it, shift, m);
        break;
    }
  }
  return cost;
}

// Our bounds on the module, then the metering; an error text when a bound is broken.
std::string bound(wabt::Module& module, uint64_t budget, bool metered) {
  using namespace wabt;
  for (size_t i = module.num_memory_imports; i < module.memories.size(); i++) {
    Limits& limits = module.memories[i]->page_limits;
    if (limits.initial > kMaxMemoryPages) {
      return "memory of " + std::to_string(limits.initial) + " pages exceeds the limit of " +
             std::to_string(kMaxMemoryPages) + " pages";
    }
    if (!limits.has_max || limits.max > kMaxMemoryPages) {
      limits.has_max = true;
      limits.max = kMaxMemoryPages;
    }
  }
  for (size_t i = module.num_table_imports; i < module.tables.size(); i++) {
    Limits& limits = module.tables[i]->elem_limits;
    if (limits.initial > kMaxTableEntries) {
      return "table of " + std::to_string(limits.initial) + " entries exceeds the limit of " +
             std::to_string(kMaxTableEntries) + " entries";
    }
    if (!limits.has_max || limits.max > kMaxTableEntries) {
      limits.has_max = true;
      limits.max = kMaxTableEntries;
    }
  }
  for (size_t i = module.num_func_imports; i < module.funcs.size(); i++) {
    uint64_t locals = 0;
    for (const auto& decl : module.funcs[i]->local_types.decls()) locals += decl.second;
    if (locals > kMaxLocals) {
      return "function " + std::to_string(i) + " has " + std::to_string(locals) + " locals, more than the limit of " +
             std::to_string(kMaxLocals);
    }
  }
  if (!metered) return {};
  // Appended last, so no index moves.
  Index fuel = static_cast<Index>(module.globals.size());
  auto field = std::make_unique<GlobalModuleField>();
  field->global.type = Type::I64;
  field->global.mutable_ = true;
  field->global.init_expr.push_back(std::make_unique<ConstExpr>(Const::I64(budget)));
  module.AppendField(std::move(field));
  for (size_t i = module.num_func_imports; i < module.funcs.size(); i++) {
    Func& func = *module.funcs[i];
    // Appended last too, so no local moves.
    Meter m{fuel, func.GetNumParamsAndLocals()};
    charge(func.exprs, meter(func.exprs, m) + kChargeCost, fuel);
    if (m.scratch_used) func.local_types.AppendDecl(Type::I32, 1);
  }
  return {};
}

// The deepest nesting of blocks in any function. Our metering walk and wabt's writer and IR
// destructors recurse once per level, so a module of nothing but nested blocks would exhaust the
// stack before any limit of wabt's.
class NestingScan : public wabt::BinaryReaderNop {
 public:
  // Our own refusal is reported by the caller; nothing goes to the standard error.
  bool OnError(const wabt::Error&) override { return true; }
  wabt::Result BeginFunctionBody(wabt::Index, wabt::Offset) override {
    m_depth = 0;
    return wabt::Result::Ok;
  }
  wabt::Result OnBlockExpr(wabt::Type) override { return enter(); }
  wabt::Result OnLoopExpr(wabt::Type) override { return enter(); }
  wabt::Result OnIfExpr(wabt::Type) override { return enter(); }
  wabt::Result OnTryExpr(wabt::Type) override { return enter(); }
  wabt::Result OnEndExpr() override {
    if (m_depth > 0) m_depth--;
    return wabt::Result::Ok;
  }
  uint64_t deepest = 0;

 private:
  wabt::Result enter() {
    deepest = std::max(deepest, ++m_depth);
    return deepest > kMaxNesting ? wabt::Result::Error : wabt::Result::Ok;
  }
  uint64_t m_depth = 0;
};

ExportKind kind_of(interp::ExternKind kind) {
  switch (kind) {
    case interp::ExternKind::Func: return ExportKind::Func;
    case interp::ExternKind::Table: return ExportKind::Table;
    case interp::ExternKind::Memory: return ExportKind::Memory;
    case interp::ExternKind::Global: return ExportKind::Global;
    case interp::ExternKind::Tag: return ExportKind::Tag;
  }
  return ExportKind::Tag;
}

// A failed instantiation leaves no instance to ask; its globals are still in the store, ours the
// last one made.
bool start_ran_out(interp::Store& store) {
  for (size_t i = store.object_count(); i-- > 0;) {
    interp::Ref ref(i);
    if (!store.IsValid(ref) || !store.Is<interp::Global>(ref)) continue;
    interp::Global::Ptr global = store.UnsafeGet<interp::Global>(ref);
    return global->type().type == interp::ValueType::I64 && global->Get().Get<int64_t>() < 0;
  }
  return false;
}

MemoryView view_of(Instance& self, interp::Thread& thread) {
  interp::Memory::Ptr memory = self.memory;
  if (!memory && self.program->has_memory_export) {
    // The start function runs before the instance is handed back.
    if (interp::Instance* caller = thread.GetCallerInstance()) {
      const interp::ExportDesc& e = self.program->desc.exports[self.program->memory_export];
      if (e.index < caller->memories().size()) memory = self.store.UnsafeGet<interp::Memory>(caller->memories()[e.index]);
    }
  }
  if (!memory) return {};
  return MemoryView{memory->UnsafeData(), memory->ByteSize()};
}

}  // namespace

Compiled compile(const uint8_t* data, size_t size, uint64_t budget, bool meter) {
  auto program = std::make_shared<Program>();
  program->features.disable_relaxed_simd();
  program->budget = budget;
  wabt::ReadBinaryOptions options = read_options(program->features);
  {
    wabt::Errors errors;
    interp::ModuleDesc given;
    if (wabt::Failed(interp::ReadBinaryInterp("plugin", data, size, options, &errors, &given))) {
      return Compiled{nullptr, first_line(errors)};
    }
  }
  NestingScan nesting;
  if (wabt::Failed(wabt::ReadBinary(data, size, &nesting, options)) || nesting.deepest > kMaxNesting) {
    return Compiled{nullptr, "blocks nest deeper than the limit of " + std::to_string(kMaxNesting)};
  }
  wabt::Errors errors;
  wabt::Module module;
  if (wabt::Failed(wabt::ReadBinaryIr("plugin", data, size, options, &errors, &module))) {
    return Compiled{nullptr, first_line(errors)};
  }
  program->fuel_global = static_cast<wabt::Index>(module.globals.size());
  program->metered = meter;
  if (std::string broken = bound(module, budget, meter); !broken.empty()) return Compiled{nullptr, broken};
  wabt::MemoryStream stream;
  wabt::WriteBinaryOptions write(program->features, true, false, false);
  if (wabt::Failed(wabt::WriteBinaryModule(&stream, &module, write))) {
    return Compiled{nullptr, "the metered module could not be written"};
  }
  const std::vector<uint8_t>& metered = stream.output_buffer().data;
  if (wabt::Failed(interp::ReadBinaryInterp("plugin", metered.data(), metered.size(), options, &errors, &program->desc))) {
    return Compiled{nullptr, first_line(errors)};
  }

  for (const interp::ImportDesc& import : program->desc.imports) {
    Binding binding = Binding::None;
    if (import.type.module == kHostModule && import.type.name == kSendResult) binding = Binding::SendResult;
    if (import.type.module == kHostModule && import.type.name == kWriteArgs) binding = Binding::WriteArgs;
    program->imports.push_back(binding);
  }
  const auto& exports = program->desc.exports;
  std::vector<wabt::Index> order(exports.size());
  for (wabt::Index i = 0; i < order.size(); i++) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](wabt::Index a, wabt::Index b) { return exports[a].type.name < exports[b].type.name; });
  for (wabt::Index i : order) {
    const interp::ExportType& type = exports[i].type;
    program->exports.push_back(Export{type.name, kind_of(type.type->kind)});
    program->positions.push_back(i);
    if (type.name == "memory" && type.type->kind == interp::ExternKind::Memory) {
      program->has_memory_export = true;
      program->memory_export = i;
    }
  }
  return Compiled{std::move(program), {}};
}

const std::vector<Export>& exports(const Program& program) { return program.exports; }

void destroy(Instance* instance) { delete instance; }

Instantiated instantiate(std::shared_ptr<const Program> program, Host* host) {
  InstancePtr self(new Instance(std::move(program), host));
  Instance* raw = self.get();
  const Program& p = *raw->program;
  interp::Store& store = raw->store;
  raw->module = interp::Module::New(store, p.desc);
  interp::RefVec imports;
  for (interp::Index i = 0; i < p.imports.size(); i++) {
    switch (p.imports[i]) {
      case Binding::None: imports.push_back(interp::Ref::Null); break;
      case Binding::SendResult: {
        interp::FuncType type({interp::ValueType::I32, interp::ValueType::I32}, {});
        auto func = interp::HostFunc::New(
            store, type, [raw](interp::Thread& thread, const interp::Values& params, interp::Values&, interp::Trap::Ptr*) {
              raw->host->send_result(view_of(*raw, thread), params[0].Get<uint32_t>(), params[1].Get<uint32_t>());
              return wabt::Result::Ok;
            });
        imports.push_back(func.ref());
        break;
      }
      case Binding::WriteArgs: {
        interp::FuncType type({interp::ValueType::I32}, {});
        auto func = interp::HostFunc::New(
            store, type, [raw](interp::Thread& thread, const interp::Values& params, interp::Values&, interp::Trap::Ptr*) {
              raw->host->write_args(view_of(*raw, thread), params[0].Get<uint32_t>());
              return wabt::Result::Ok;
            });
        imports.push_back(func.ref());
        break;
      }
    }
  }
  interp::Trap::Ptr trap;
  raw->inst = interp::Instance::Instantiate(store, raw->module.ref(), imports, &trap);
  if (!raw->inst) {
    if (p.metered && start_ran_out(store)) return Instantiated{nullptr, {}, true};
    return Instantiated{nullptr, trap ? trap->message() : std::string("instantiation failed")};
  }
  if (p.has_memory_export) raw->memory = store.UnsafeGet<interp::Memory>(raw->inst->exports()[p.memory_export]);
  if (p.metered) raw->fuel = store.UnsafeGet<interp::Global>(raw->inst->globals()[p.fuel_global]);
  raw->thread = std::make_unique<interp::Thread>(store);
  return Instantiated{std::move(self), {}};
}

namespace {

interp::Func::Ptr find_func(Instance& instance, std::string_view name) {
  const Program& p = *instance.program;
  auto it = std::lower_bound(p.exports.begin(), p.exports.end(), name,
                             [](const Export& e, std::string_view n) { return e.name < n; });
  if (it == p.exports.end() || it->name != name || it->kind != ExportKind::Func) return {};
  interp::Ref ref = instance.inst->exports()[p.positions[it - p.exports.begin()]];
  return instance.store.UnsafeGet<interp::Func>(ref);
}

}  // namespace

std::optional<Signature> signature(Instance& instance, std::string_view name) {
  interp::Func::Ptr func = find_func(instance, name);
  if (!func) return std::nullopt;
  const interp::FuncType& type = func->type();
  Signature out;
  for (interp::ValueType param : type.params) out.params_i32.push_back(param == interp::ValueType::I32);
  out.returns_one_i32 = type.results.size() == 1 && type.results[0] == interp::ValueType::I32;
  return out;
}

CallOutcome call(Instance& instance, std::string_view name, const std::vector<uint32_t>& params) {
  interp::Func::Ptr func = find_func(instance, name);
  if (!func) return CallOutcome{false, -1, "function not found"};
  const Program& p = *instance.program;
  if (instance.fuel) instance.fuel->UnsafeSet(interp::Value::Make(static_cast<int64_t>(p.budget)));
  interp::Values args;
  args.reserve(params.size());
  for (uint32_t param : params) args.push_back(interp::Value::Make(param));
  interp::Values results{interp::Value::Make(uint32_t{0xFFFFFFFF})};
  interp::Trap::Ptr trap;
  if (wabt::Failed(func->Call(*instance.thread, args, results, &trap))) {
    if (instance.fuel && instance.fuel->Get().Get<int64_t>() < 0) return CallOutcome{false, -1, {}, true};
    return CallOutcome{false, -1, trap ? trap->message() : std::string("call failed")};
  }
  int32_t code = results.empty() ? -1 : results[0].Get<int32_t>();
  return CallOutcome{true, code, {}};
}

MemoryView memory(Instance& instance) {
  if (!instance.memory) return {};
  return MemoryView{instance.memory->UnsafeData(), instance.memory->ByteSize()};
}

uint64_t memory_pages(Instance& instance) { return instance.memory ? instance.memory->PageSize() : 0; }

bool grow_memory(Instance& instance, uint64_t pages) {
  return instance.memory && wabt::Succeeded(instance.memory->Grow(pages));
}

}  // namespace runel::wasm

/*
 * Looks up the value behind a field access by the kind of its target, giving message-only errors
 * that gain a source position at the end. The entry point, access_field_impl, first asks
 * value_field, which hands symbols, functions, types and modules to their own helpers. A function
 * that lacks the field gets a second chance through its element and the styles in the context.
 * Deprecation warnings go through a sink tied to the access's span, so the helpers need not know
 * where they are in the source.
 */
#include "runel/eval/field.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "runel/library/errors.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/fields.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"

namespace runel {

namespace {

template <class T>
MessageResult<T> message_only(HintedResult<T> result) {
  if (result.is_err()) return Err(result.error().message());
  return result.release_value();
}

// The symbol comes in by value: the modifier is applied to this copy, which is then returned, and
// the caller's symbol keeps its state. Success may still carry a deprecation message, which
// becomes a warning and does not stop the access.
MessageResult<Value> symbol_field(Symbol symbol, std::string_view name, WarningSink& sink) {
  MessageResult<std::optional<SharedString>> applied = symbol.apply_modifier(name);
  if (applied.is_err()) return Err(applied.release_error());
  if (std::optional<SharedString> deprecation = applied.release_value()) sink.emit(HintedString(std::move(*deprecation)));
  return Value(std::move(symbol));
}


}  // namespace

MessageResult<Value> func_field(const Func& func, std::string_view name, WarningSink& sink) {
  const Scope* scope = func.scope();
  // A missing scope is told apart from a scope without the name, so the two cases get different
  // messages.
  if (scope == nullptr) return Err(SharedString("cannot access fields on user-defined functions"));
  if (const Binding* binding = scope->get(name)) return binding->value_with_warning(sink);
  if (std::optional<std::string_view> func_name = func.name()) {
    return Err(SharedString(fmt::format("function `{}` does not contain field `{}`", *func_name, name)));
  }
  return Err(SharedString(fmt::format("function does not contain field `{}`", name)));
}

MessageResult<Value> type_field(Type type, std::string_view name, WarningSink& sink) {
  if (const Binding* binding = type.scope().get(name)) return binding->value_with_warning(sink);
  return Err(SharedString(fmt::format("type {} does not contain field `{}`", type.long_name(), name)));
}

MessageResult<Value> module_field(const Module& module, std::string_view name, WarningSink& sink) {
  if (const Binding* binding = module.scope().get(name)) return binding->value_with_warning(sink);
  if (std::optional<std::string_view> module_name = module.name()) {
    return Err(SharedString(fmt::format("module `{}` does not contain `{}`", *module_name, name)));
  }
  return Err(SharedString(fmt::format("module does not contain `{}`", name)));
}

MessageResult<Value> value_field(const Value& value, std::string_view name, WarningSink& sink) {
  switch (value.kind()) {
    case ValueKind::Symbol: return symbol_field(value.as<Symbol>(), name, sink);
    case ValueKind::Content: return field_by_name(value.as<Content>(), name);
    case ValueKind::Dict: {
      if (const Value* entry = value.as<Dict>().get(name)) return *entry;
      return Err(Dict::missing_key_error(name));
    }
    case ValueKind::Func: return func_field(value.as<Func>(), name, sink);
    case ValueKind::Args: return value.as<Args>().field(name);
    case ValueKind::Type: return type_field(value.as<Type>(), name, sink);
    case ValueKind::Module: return module_field(value.as<Module>(), name, sink);
    default: return fields::field(value, name);
  }
}

SourceResult<Value> access_field_impl(Engine& engine, const Context& context, Value target, std::string_view name,
                                      Span span) {
  EngineWarningSink sink(engine, span);
  MessageResult<Value> own = value_field(target, name, sink);
  if (own.is_ok()) return own.release_value();
  // Kept while the style fallback is tried, because each way the fallback can fail to find the
  // field reports this first error.
  Diagnostics field_error{CompilerDiagnostic::error_at(span, own.release_error())};

  if (target.kind() != ValueKind::Func) return Err(field_error);
  std::optional<Element> element = target.as<Func>().element();
  if (!element) return Err(field_error);
  std::optional<uint8_t> id = element->field_id(name);
  if (!id) return Err(field_error);

  // The context is needed only once the styles are known to hold the field.
  HintedResult<StyleChain> styles = context.styles();
  // Without usable styles the lookup still runs, on an empty chain, just to learn whether the
  // field can be found. If it cannot, the user sees the field error and not a complaint about
  // context.
  StyleChain chain = styles.is_ok() ? styles.value() : StyleChain();
  auto found = element->field_from_styles(*id, chain);
  if (found.is_err()) return Err(field_error);
  // The field was found but the context gave no styles, so the value from the empty chain is
  // dropped and the context error is returned.
  if (styles.is_err()) return Err(styles.error().into_diagnostics(span));
  return found.release_value();
}

}  // namespace runel

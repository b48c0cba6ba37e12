#include "runel/library/foundations/scope.h"

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/ty.h"
#include "runel/utils/hash.h"

namespace runel {

HintedString Deprecation::to_hinted_string() const {
  HintedString hinted{SharedString(message)};
  if (!until) return hinted;
  return std::move(hinted).and_hint(SharedString("it will be removed in Runel ") + *until);
}

Binding::Binding(Value value, Span span, std::optional<DefinitionCategory> category)
    : m_value(std::move(value)), m_span(span), m_category(category) {}

Binding::Binding(const Binding& other)
    : m_value(other.m_value),
      m_kind(other.m_kind),
      m_span(other.m_span),
      m_category(other.m_category),
      m_deprecation(other.m_deprecation ? std::make_unique<Deprecation>(*other.m_deprecation) : nullptr) {}

Binding& Binding::operator=(const Binding& other) {
  if (this != &other) *this = Binding(other);
  return *this;
}

const Value& Binding::value_with_warning(WarningSink& sink) const {
  if (m_deprecation) sink.emit(m_deprecation->to_hinted_string());
  return m_value;
}

MessageResult<Value*> Binding::write() {
  if (!m_kind) return &m_value;
  switch (*m_kind) {
    case CaptureSource::Function:
      return Err(SharedString("variables from outside the function are read-only and cannot be modified"));
    case CaptureSource::Context:
      return Err(SharedString("variables from outside the context expression are read-only and cannot be modified"));
  }
  return &m_value;
}

Binding Binding::capture(CaptureSource source) const {
  Binding captured(*this);
  captured.m_kind = source;
  return captured;
}

void Binding::set_deprecation(Deprecation deprecation) {
  m_deprecation = std::make_unique<Deprecation>(deprecation);
}

void Binding::hash(StableHasher& h) const {
  m_value.hash(h);
  stable_hash(h, m_kind);
  m_span.hash(h);
  stable_hash(h, m_category);
  if (!m_deprecation) {
    h.write_usize(0);
    return;
  }
  h.write_usize(1);
  h.write_str(m_deprecation->message);
  stable_hash(h, m_deprecation->until);
}

Scope Scope::deduplicating() {
  Scope scope;
  scope.m_deduplicate = true;
  return scope;
}

Binding& Scope::bind(SharedString name, Binding binding) {
  if (auto it = m_index.find(name.view()); it != m_index.end()) {
    Binding& stored = m_entries[it->second].second;
    stored = std::move(binding);
    return stored;
  }
  m_index.emplace(name, m_entries.size());
  return m_entries.emplace_back(std::move(name), std::move(binding)).second;
}

Binding& Scope::define_func_with_data(const NativeFuncData& data) {
  return bind(SharedString(data.name), Binding(Value(Func::native(data)), Span::detached(), m_category));
}

Binding& Scope::define_type(std::string_view name, const NativeTypeData& type) {
  return bind(SharedString(name), Binding(Value(Type(type)), Span::detached(), m_category));
}

Binding& Scope::define_value(std::string_view name, Value value) {
  return bind(SharedString(name), Binding(std::move(value), Span::detached(), m_category));
}

const Binding* Scope::get(std::string_view name) const {
  auto it = m_index.find(name);
  return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

Binding* Scope::get_mut(std::string_view name) {
  auto it = m_index.find(name);
  return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

std::string Scope::debug() const {
  std::string out = "Scope {";
  bool first = true;
  for (const auto& [name, binding] : m_entries) {
    if (!first) out += ", ";
    first = false;
    out += '"';
    out += name.view();
    out += "\": ";
    out += binding.value().debug();
  }
  out += '}';
  return out;
}

void Scope::hash(StableHasher& h) const {
  h.write_length_prefix(m_entries.size());
  for (const auto& [name, binding] : m_entries) {
    h.write_str(name.view());
    binding.hash(h);
  }
  stable_hash(h, m_deduplicate);
  stable_hash(h, m_category);
}

}  // namespace runel

#include "runel/library/foundations/scope.h"

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/ty.h"
#include "runel/utils/hash.h"
#include "scope_scan.h"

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
  MessageResult<void> ok = writable();
  if (ok.is_err()) return Err(ok.release_error());
  return &m_value;
}

MessageResult<void> Binding::writable() const {
  if (!m_kind) return {};
  switch (*m_kind) {
    case CaptureSource::Function:
      return Err(SharedString("variables from outside the function are read-only and cannot be modified"));
    case CaptureSource::Context:
      return Err(SharedString("variables from outside the context expression are read-only and cannot be modified"));
  }
  return {};
}

Binding Binding::capture(CaptureSource source) const {
  Binding captured(*this);
  captured.m_kind = source;
  return captured;
}

void Binding::set_deprecation(Deprecation deprecation) {
  m_deprecation = std::make_unique<Deprecation>(deprecation);
}

namespace {

// Absent as word 0; present as word 1, then the variant's index as a machine word.
template <class H, class E>
void hash_optional_enum(H& h, const std::optional<E>& value) {
  h.write_usize(value ? 1 : 0);
  if (value) h.write_usize(static_cast<uint64_t>(*value));
}

using scope_scan::kLinearEntries;
constexpr size_t kFirstEntries = 4;

template <class Entries, class Index>
std::optional<size_t> find_position(const Entries& entries, const Index& index, std::string_view name) {
  if (index.empty()) return scope_scan::find(entries, name);
  auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// The value, the capture kind, the span, the category and the deprecation with its version.
template <class H>
void Binding::hash(H& h) const {
  m_value.hash(h);
  hash_optional_enum(h, m_kind);
  h.write_u64(m_span.raw());
  hash_optional_enum(h, m_category);
  h.write_usize(m_deprecation ? 1 : 0);
  if (!m_deprecation) return;
  h.write_str(m_deprecation->message);
  h.write_usize(m_deprecation->until ? 1 : 0);
  if (m_deprecation->until) h.write_str(*m_deprecation->until);
}
template void Binding::hash(StableHasher&) const;
template void Binding::hash(DynHasher&) const;

Scope Scope::deduplicating() {
  Scope scope;
  scope.m_deduplicate = true;
  return scope;
}

Binding& Scope::bind(SharedString name, Binding binding) {
  // A call's or a block's scope binds a few names: room for them at once spares the vector's
  // regrowth from one to two to four entries. A fresh scope has nothing to find or index.
  if (m_entries.empty()) {
    if (m_entries.capacity() == 0) m_entries.reserve(kFirstEntries);
    return m_entries.emplace_back(std::move(name), std::move(binding)).second;
  }
  if (std::optional<size_t> at = find_position(m_entries, m_index, name.view())) {
    Binding& stored = m_entries[*at].second;
    stored = std::move(binding);
    return stored;
  }
  if (!m_index.empty()) {
    m_index.emplace(name, m_entries.size());
  } else if (m_entries.size() == kLinearEntries) {
    for (size_t i = 0; i < m_entries.size(); i++) m_index.emplace(m_entries[i].first, i);
    m_index.emplace(name, m_entries.size());
  }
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

void Scope::reserve(size_t count) {
  m_entries.reserve(count);
  if (count > kLinearEntries) m_index.reserve(count);
}

const Binding* Scope::get(std::string_view name) const {
  std::optional<size_t> at = find_position(m_entries, m_index, name);
  return at ? &m_entries[*at].second : nullptr;
}

Binding* Scope::get_mut(std::string_view name) {
  std::optional<size_t> at = find_position(m_entries, m_index, name);
  return at ? &m_entries[*at].second : nullptr;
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

// The bindings in insertion order, each after its name; then the deduplication flag byte and
// the optional category.
template <class H>
void Scope::hash(H& h) const {
  h.write_length_prefix(m_entries.size());
  for (const auto& [name, binding] : m_entries) {
    h.write_str(name.view());
    binding.hash(h);
  }
  h.write_u8(m_deduplicate ? 1 : 0);
  hash_optional_enum(h, m_category);
}
template void Scope::hash(StableHasher&) const;
template void Scope::hash(DynHasher&) const;

}  // namespace runel

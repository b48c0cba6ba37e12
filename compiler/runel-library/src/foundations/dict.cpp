#include "runel/library/foundations/dict.h"

#include <vector>

#include "runel/library/foundations/repr.h"

namespace runel {

namespace {

// The keys each between plain double quotes, unescaped, as a list joined with "and".
SharedString quoted_list(std::span<const std::string_view> keys) {
  std::vector<SharedString> pieces;
  pieces.reserve(keys.size());
  for (std::string_view key : keys) {
    SharedString piece("\"");
    piece.push_str(key);
    piece.push_str("\"");
    pieces.push_back(std::move(piece));
  }
  return repr::join_with_conjunction(pieces, "and");
}

}  // namespace

Dict::Inner::Inner(const Inner& other) : entries(other.entries), index(other.index) {}

void Dict::Inner::reindex() {
  index.clear();
  index.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); i++) index.emplace(entries[i].first, i);
}

Dict::Dict() : m_inner(Arc<Inner>::make()) {}

const Value* Dict::get(std::string_view key) const {
  auto it = m_inner->index.find(key);
  return it == m_inner->index.end() ? nullptr : &m_inner->entries[it->second].second;
}

Value* Dict::get_mut(std::string_view key) {
  auto it = m_inner->index.find(key);
  if (it == m_inner->index.end()) return nullptr;
  size_t position = it->second;
  return &m_inner.make_mut().entries[position].second;
}

void Dict::insert(Str key, Value value) {
  if (auto it = m_inner->index.find(key.view()); it != m_inner->index.end()) {
    size_t position = it->second;
    m_inner.make_mut().entries[position].second = std::move(value);
    return;
  }
  Inner& inner = m_inner.make_mut();
  inner.index.emplace(key, inner.entries.size());
  inner.entries.emplace_back(std::move(key), std::move(value));
}

std::optional<Value> Dict::remove(std::string_view key) {
  auto found = m_inner->index.find(key);
  if (found == m_inner->index.end()) return std::nullopt;
  size_t position = found->second;
  Inner& inner = m_inner.make_mut();
  Value value = std::move(inner.entries[position].second);
  inner.entries.erase(inner.entries.begin() + static_cast<ptrdiff_t>(position));
  inner.reindex();
  return value;
}

MessageResult<Value> Dict::take(std::string_view key) {
  std::optional<Value> value = remove(key);
  if (!value) return Err(SharedString("dictionary does not contain key ") + repr::repr_str(key).view());
  return std::move(*value);
}

MessageResult<void> Dict::finish(std::span<const std::string_view> expected) const {
  if (empty()) return {};
  std::vector<std::string_view> left;
  left.reserve(size());
  for (const auto& [key, value] : *this) left.push_back(key.view());
  SharedString message(left.size() == 1 ? "unexpected key " : "unexpected keys ");
  message.push_str(quoted_list(left).view());
  if (!expected.empty()) {
    message.push_str(", valid keys are ");
    message.push_str(quoted_list(expected).view());
  }
  return Err(std::move(message));
}

bool operator==(const Dict& a, const Dict& b) {
  // No shortcut for a shared record: a value that equals nothing (NaN, a gradient) keeps the
  // dictionary from equalling itself, as it does for arrays.
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const Value* other = b.get(key);
    if (!other || !value.eq(*other)) return false;
  }
  return true;
}

}  // namespace runel

#include "markup_reuse.h"

#include <mutex>
#include <utility>

#include <absl/container/flat_hash_map.h>

namespace runel::markup_reuse {

namespace {

struct TextEntry {
  SharedString text;
  Content content;
};

struct NodeEntry {
  // Holds the record, so that it stays unchanged (a shared record is copied before a change) and
  // no other record takes its address.
  SyntaxNode node;
  Content content;
};

struct Generation {
  absl::flat_hash_map<uint64_t, TextEntry> texts;
  absl::flat_hash_map<const SyntaxNode*, NodeEntry> nodes;
};

struct Store {
  std::mutex mutex;
  Generation current;
  Generation previous;
};

// Never destroyed: contents it keeps may outlive other statics.
Store& store() {
  static auto* const s = new Store();
  return *s;
}

// A record's identity: the address of its children, which live in the record.
const SyntaxNode* record_of(const SyntaxNode& node) { return node.children().data(); }

}  // namespace

void next_generation() {
  Generation dropped;
  {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    dropped = std::exchange(s.previous, std::move(s.current));
    s.current = Generation();
  }
}

std::optional<Content> find_text(Span span, const SharedString& text) {
  if (span.is_detached()) return std::nullopt;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  if (auto it = s.current.texts.find(span.raw()); it != s.current.texts.end()) {
    if (it->second.text == text) return it->second.content;
    return std::nullopt;
  }
  auto it = s.previous.texts.find(span.raw());
  if (it == s.previous.texts.end() || !(it->second.text == text)) return std::nullopt;
  Content found = it->second.content;
  s.current.texts.emplace(span.raw(), std::move(it->second));
  s.previous.texts.erase(it);
  return found;
}

void keep_text(Span span, const SharedString& text, const Content& content) {
  if (span.is_detached()) return;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.current.texts.insert_or_assign(span.raw(), TextEntry{text, content});
}

bool plain(const SyntaxNode& node) {
  if (node.span().is_detached() || node.erroneous()) return false;
  for (const SyntaxNode& child : node.children()) {
    if (child.kind() != SyntaxKind::Markup) continue;
    for (const SyntaxNode& item : child.children()) {
      if (item.kind() != SyntaxKind::Text && item.kind() != SyntaxKind::Space) return false;
    }
  }
  return true;
}

std::optional<Content> find_node(const SyntaxNode& node) {
  if (!node.is_inner() || node.span().is_detached()) return std::nullopt;
  const SyntaxNode* record = record_of(node);
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto matches = [&](const NodeEntry& entry) {
    return entry.node.span() == node.span() && entry.node.kind() == node.kind();
  };
  if (auto it = s.current.nodes.find(record); it != s.current.nodes.end()) {
    if (matches(it->second)) return it->second.content;
    return std::nullopt;
  }
  auto it = s.previous.nodes.find(record);
  if (it == s.previous.nodes.end() || !matches(it->second)) return std::nullopt;
  Content found = it->second.content;
  s.current.nodes.emplace(record, std::move(it->second));
  s.previous.nodes.erase(it);
  return found;
}

void keep_node(const SyntaxNode& node, const Content& content) {
  if (!node.is_inner() || node.span().is_detached()) return;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.current.nodes.insert_or_assign(record_of(node), NodeEntry{node, content});
}

}  // namespace runel::markup_reuse

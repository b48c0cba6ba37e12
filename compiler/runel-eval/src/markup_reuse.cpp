#include "markup_reuse.h"

#include <mutex>
#include <cstdint>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "runel/memo/cache.h"

namespace runel::markup_reuse {

namespace {

struct TextEntry {
  SharedString text;
  Content content;
  // The last generation that made or took the entry.
  uint64_t used;
};

struct NodeEntry {
  // Holds the record, so that it stays unchanged (a shared record is copied before a change) and
  // no other record takes its address.
  SyntaxNode node;
  Content content;
  u128 bound;
  uint64_t used;
};

// Registered with the memo caches, so that emptying them all (`memo::evict(0)`) empties this
// store too and the next evaluation is a cold one; their other rounds leave the generations alone.
struct Store final : memo::CacheBase {
  Store() : memo::CacheBase("markup_reuse") {}

  size_t size() const override {
    std::lock_guard lock(mutex);
    return texts.size() + nodes.size();
  }
  void evict(size_t max_age) override {
    if (max_age != 0) return;
    std::lock_guard lock(mutex);
    texts.clear();
    nodes.clear();
  }
  void hit() { count_hit(); }
  void miss() { count_miss(); }

  mutable std::mutex mutex;
  uint64_t generation = 1;
  absl::flat_hash_map<uint64_t, TextEntry> texts;
  absl::flat_hash_map<const SyntaxNode*, NodeEntry> nodes;
};

// Never destroyed: contents it keeps may outlive other statics.
Store& store() {
  static auto* const s = new Store();
  return *s;
}

// A record's identity: the address of its children, which live in the record.
const SyntaxNode* record_of(const SyntaxNode& node) { return node.children().data(); }

// Drops the entries that neither this generation nor the one before used.
template <class Map>
void drop_unused(Map& map, uint64_t generation) {
  for (auto it = map.begin(); it != map.end();) {
    if (it->second.used + 1 < generation) {
      map.erase(it++);
    } else {
      ++it;
    }
  }
}

}  // namespace

void next_generation() {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.generation++;
  drop_unused(s.texts, s.generation);
  drop_unused(s.nodes, s.generation);
}

std::optional<Content> find_text(Span span, const SharedString& text) {
  if (span.is_detached()) return std::nullopt;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.texts.find(span.raw());
  if (it == s.texts.end() || !(it->second.text == text)) {
    s.miss();
    return std::nullopt;
  }
  s.hit();
  it->second.used = s.generation;
  return it->second.content;
}

void keep_text(Span span, const SharedString& text, const Content& content) {
  if (span.is_detached()) return;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.texts.insert_or_assign(span.raw(), TextEntry{text, content, s.generation});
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

std::optional<Content> find_node(const SyntaxNode& node, u128 bound) {
  if (!node.is_inner() || node.span().is_detached()) return std::nullopt;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.nodes.find(record_of(node));
  if (it == s.nodes.end() || it->second.node.span() != node.span() || it->second.node.kind() != node.kind() ||
      it->second.bound != bound) {
    s.miss();
    return std::nullopt;
  }
  s.hit();
  it->second.used = s.generation;
  return it->second.content;
}

void keep_node(const SyntaxNode& node, const Content& content, u128 bound) {
  if (!node.is_inner() || node.span().is_detached()) return;
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.nodes.insert_or_assign(record_of(node), NodeEntry{node, content, bound, s.generation});
}

}  // namespace runel::markup_reuse

#include "markup_reuse.h"

#include <mutex>
#include <cstdint>
#include <utility>
#include <vector>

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

struct RunEntry {
  // Hold their records, as a node entry does.
  std::vector<SyntaxNode> children;
  std::vector<Content> contents;
  uint64_t used;
};

struct RunKey {
  uint64_t span;
  size_t len;
  friend bool operator==(const RunKey&, const RunKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const RunKey& key) {
    return H::combine(std::move(h), key.span, key.len);
  }
};

// Registered with the memo caches, so that emptying them all (`memo::evict(0)`) empties this
// store too and the next evaluation is a cold one; their other rounds leave the generations alone.
struct Store final : memo::CacheBase {
  Store() : memo::CacheBase("markup_reuse") {}

  size_t size() const override {
    std::lock_guard lock(mutex);
    return texts.size() + nodes.size() + runs.size();
  }
  void evict(size_t max_age) override {
    if (max_age != 0) return;
    std::lock_guard lock(mutex);
    texts.clear();
    nodes.clear();
    runs.clear();
  }
  void hit() { count_hit(); }
  void miss() { count_miss(); }

  mutable std::mutex mutex;
  uint64_t generation = 1;
  absl::flat_hash_map<uint64_t, TextEntry> texts;
  absl::flat_hash_map<const SyntaxNode*, NodeEntry> nodes;
  absl::flat_hash_map<RunKey, RunEntry> runs;
};

thread_local size_t t_no_keeping = 0;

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
  drop_unused(s.runs, s.generation);
}

std::optional<Content> find_text(Span span, const SharedString& text) {
  if (span.is_detached() || !keeping()) return std::nullopt;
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
  if (span.is_detached() || !keeping()) return;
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
  if (!node.is_inner() || node.span().is_detached() || !keeping()) return std::nullopt;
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
  if (!node.is_inner() || node.span().is_detached() || !keeping()) return;
  content.elem_hash();
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.nodes.insert_or_assign(record_of(node), NodeEntry{node, content, bound, s.generation});
}

namespace {

constexpr size_t kShortestRun = 8;
constexpr size_t kLongestRun = 48;

// A child of a kind whose content may follow from its syntax alone. Runs are cut by kinds only;
// a run is kept only when each of its nodes is plain, and a kept record stays so.
bool run_kind(const SyntaxNode& child) {
  switch (child.kind()) {
    case SyntaxKind::Text:
    case SyntaxKind::Space:
    case SyntaxKind::Parbreak:
    case SyntaxKind::Strong:
    case SyntaxKind::Emph:
    case SyntaxKind::Heading:
    case SyntaxKind::ListItem:
    case SyntaxKind::EnumItem:
    case SyntaxKind::TermItem: return !child.span().is_detached();
    default: return false;
  }
}

// A child whose content follows from its syntax alone, as `push_markup_item` keeps it.
bool reusable(const SyntaxNode& child) { return run_kind(child) && (!child.is_inner() || plain(child)); }

// Ends a run after about one child in 16, by the child alone.
bool ends_run(const SyntaxNode& child) {
  const uint64_t mixed = (child.span().raw() ^ static_cast<uint64_t>(child.kind())) * 0x9E3779B97F4A7C15ull;
  return (mixed >> 60) == 0;
}

// The same child as the kept one: a leaf of the same kind, span and text, or the same record.
bool same_child(const SyntaxNode& now, const SyntaxNode& kept) {
  if (now.kind() != kept.kind() || now.span() != kept.span() || now.is_inner() != kept.is_inner()) return false;
  if (now.is_inner()) return record_of(now) == record_of(kept);
  // A leaf the reparse left alone shares its text.
  const SharedString& a = now.leaf_text();
  const SharedString& b = kept.leaf_text();
  return (a.view().data() == b.view().data() && a.view().size() == b.view().size()) || a == b;
}

}  // namespace

bool keeping() { return t_no_keeping == 0; }
NoKeeping::NoKeeping() { t_no_keeping++; }
NoKeeping::~NoKeeping() { t_no_keeping--; }

size_t run_end(std::span<const SyntaxNode> children, size_t at) {
  size_t end = at;
  while (end < children.size() && run_kind(children[end])) {
    const size_t length = ++end - at;
    if (length == kLongestRun || (length >= kShortestRun && ends_run(children[end - 1]))) break;
  }
  return end - at >= kShortestRun ? end : at;
}

bool find_run(std::span<const SyntaxNode> run, std::vector<Content>& items) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.runs.find(RunKey{run.front().span().raw(), run.size()});
  if (it == s.runs.end()) return false;
  const RunEntry& entry = it->second;
  for (size_t i = 0; i < run.size(); i++) {
    if (!same_child(run[i], entry.children[i])) return false;
  }
  it->second.used = s.generation;
  items.insert(items.end(), entry.contents.begin(), entry.contents.end());
  s.hit();
  return true;
}

void keep_run(std::span<const SyntaxNode> run, std::span<const Content> contents) {
  for (const SyntaxNode& child : run) {
    if (!reusable(child)) return;
  }
  RunEntry entry{std::vector<SyntaxNode>(run.begin(), run.end()), std::vector<Content>(contents.begin(), contents.end()), 0};
  Store& s = store();
  std::lock_guard lock(s.mutex);
  entry.used = s.generation;
  s.runs.insert_or_assign(RunKey{run.front().span().raw(), run.size()}, std::move(entry));
}

}  // namespace runel::markup_reuse

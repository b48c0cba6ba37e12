#include "markup_reuse.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "runel/memo/release.h"
#include "runel/memo/store_impl.h"
#include "runel/syntax/ast_markup.h"
#include "runel/utils/prefetch.h"

namespace runel::markup_reuse {

// What a run gave, shared by its entry in the store and the trails that took it.
struct KeptRun;

// A run looked for: the span of the child it starts at, and what was found or kept for it there.
struct Trail::Step {
  uint64_t key;
  std::shared_ptr<const KeptRun> run;
};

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
  u128 bound;
  // The descendants `bound` digests, for an entry kept by `keep_named`; they live in `node`'s
  // record.
  std::vector<const SyntaxNode*> names;
  // What made `bound` of them; none for an entry kept by `keep_node`.
  NamesDigest digest = nullptr;
};

}  // namespace

// A node of a run that is found again only while its names digest as they did.
struct NamedCheck {
  NamesDigest digest;
  u128 bound;
  // In the record of one of the run's children, which the run holds.
  std::vector<const SyntaxNode*> names;
};

struct KeptRun {
  // Hold their records, as a node entry does.
  std::vector<SyntaxNode> children;
  std::vector<Content> contents;
  std::vector<NamedCheck> named;
};

namespace {

struct RunEntry {
  std::shared_ptr<const KeptRun> run;
};

struct TrailEntry {
  std::shared_ptr<const std::vector<Trail::Step>> steps;
};

struct LabelledEntry {
  // Holds the box the key names, so that no other box takes its address.
  Content item;
  Content labelled;
};

struct LabelledKey {
  const ContentHeader* item;
  uint64_t label;
  friend bool operator==(const LabelledKey&, const LabelledKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const LabelledKey& key) {
    return H::combine(std::move(h), key.item, key.label);
  }
};

// The entries of one kind, each stamped with the last generation that made or took it. Taking an
// entry only marks it; starting a generation sweeps out, in one pass over the table, what the
// generation ending neither made nor took. An edit takes nearly every entry, and moving each one
// from one table to the next made it pay for a lookup and an insert in a cold table per entry.
// Kept through the memo caches' rounds but emptied with them (`memo::evict(0)`), so that the next
// evaluation after that is a cold one.
template <class Key, class Entry>
using Aged = memo::Store<absl::flat_hash_map<Key, memo::Held<Entry>>>;

using Texts = Aged<uint64_t, TextEntry>;
using Nodes = Aged<const SyntaxNode*, NodeEntry>;
// Keyed by the span of the run's first child: its children give its length.
using Runs = Aged<uint64_t, RunEntry>;
using Labelled = Aged<LabelledKey, LabelledEntry>;
// By main file.
using Trails = Aged<uint16_t, TrailEntry>;

// The main files evaluated since the store was last emptied, emptied with it.
struct Evaluated {};
using Files = memo::Store<absl::flat_hash_map<uint16_t, memo::Held<Evaluated>>>;

// The four kinds' stores, counted together under one name; the files apart, as they keep no
// contents.
struct Store {
  static constexpr std::string_view kName = "markup_reuse";
  Texts texts{kName, {.aging = memo::Aging::Emptied}};
  Nodes nodes{kName, {.aging = memo::Aging::Emptied}};
  Runs runs{kName, {.aging = memo::Aging::Emptied}};
  Labelled labelled{kName, {.aging = memo::Aging::Emptied}};
  Trails trails{kName, {.aging = memo::Aging::Emptied}};
  Files files{"markup_reuse_files", {.aging = memo::Aging::Emptied}};
};

thread_local size_t t_no_keeping = 0;

// Never destroyed: contents it keeps may outlive other statics.
Store& store() {
  static auto* const s = new Store();
  return *s;
}

// A record's identity: the address of its children, which live in the record.
const SyntaxNode* record_of(const SyntaxNode& node) { return node.children().data(); }

}  // namespace

bool start_main(FileId file) {
  if (store().files.write().emplace(file.raw()).second) return false;
  next_generation();
  return true;
}

void next_generation() {
  Store& s = store();
  // What a generation left behind is freed off the evaluation's path: a document's leftovers hold
  // thousands of contents.
  memo::Dropped gone;
  s.texts.turn(1, &gone);
  s.nodes.turn(1, &gone);
  s.runs.turn(1, &gone);
  s.labelled.turn(1, &gone);
  s.trails.turn(1, &gone);
  if (gone.empty()) return;
  memo::release_later(std::move(gone));
}

std::optional<Content> find_text(Span span, const SharedString& text) {
  if (span.is_detached() || !keeping()) return std::nullopt;
  Store& s = store();
  auto reader = s.texts.read();
  const Texts::Entry* found = reader.find(span.raw());
  if (!found || !(found->value.text.shares(text) || found->value.text == text)) {
    s.texts.miss();
    return std::nullopt;
  }
  s.texts.hit();
  reader.mark(*found);
  return found->value.content;
}

void keep_text(Span span, const SharedString& text, const Content& content) {
  if (span.is_detached() || !keeping()) return;
  store().texts.write().assign(span.raw(), TextEntry{text, content});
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

namespace {

// Whether the entry kept for the node's record is the node's, with the bound `now` gives.
template <class BoundOf>
bool holds(const NodeEntry& entry, const SyntaxNode& node, BoundOf&& now) {
  return entry.node.span() == node.span() && entry.node.kind() == node.kind() && now(entry) == entry.bound;
}

// The content kept for the node's record, when the entry's bound is the one `bound_of` gives now.
template <class BoundOf>
std::optional<Content> find_record(const SyntaxNode& node, BoundOf&& bound_of) {
  if (!node.is_inner() || node.span().is_detached() || !keeping()) return std::nullopt;
  Store& s = store();
  auto reader = s.nodes.read();
  const Nodes::Entry* found = reader.find(record_of(node));
  if (!found || !holds(found->value, node, bound_of)) {
    s.nodes.miss();
    return std::nullopt;
  }
  s.nodes.hit();
  reader.mark(*found);
  return found->value.content;
}

}  // namespace

std::optional<Content> find_node(const SyntaxNode& node, u128 bound) {
  return find_record(node, [&](const NodeEntry&) { return std::optional<u128>(bound); });
}

void keep_node(const SyntaxNode& node, const Content& content, u128 bound) {
  keep_named(node, content, bound, {}, nullptr);
}

std::optional<Content> find_named(const SyntaxNode& node, NamesDigest digest, const void* context) {
  // The digest only reads the names and what they stand for, never the store.
  return find_record(node, [&](const NodeEntry& entry) { return digest(context, entry.names); });
}

void keep_named(const SyntaxNode& node, const Content& content, u128 bound, std::vector<const SyntaxNode*> names,
                NamesDigest digest) {
  if (!node.is_inner() || node.span().is_detached() || !keeping()) return;
  content.elem_hash();
  store().nodes.write().assign(record_of(node), NodeEntry{node, content, bound, std::move(names), digest});
}

Content labelled(Content item, Label label) {
  if (!keeping()) return std::move(item).labelled(label);
  const LabelledKey key{item.raw_box(), label.name().raw()};
  Store& s = store();
  {
    auto reader = s.labelled.read();
    if (const Labelled::Entry* found = reader.find(key)) {
      s.labelled.hit();
      reader.mark(*found);
      return found->value.labelled;
    }
  }
  s.labelled.miss();
  Content made = Content(item).labelled(label);
  // Hashed in its box, as a kept node's content is: the next edit finds the hash there.
  made.elem_hash();
  s.labelled.write().assign(key, LabelledEntry{std::move(item), made});
  return made;
}

namespace {

constexpr size_t kShortestRun = 8;
constexpr size_t kLongestRun = 48;

// A child of a kind whose content may follow from its syntax alone, or from it and the values its
// names stand for. Runs are cut by kinds only; a run is kept only when each of its nodes may be, and
// a kept record stays so.
bool run_kind(const SyntaxNode& child) {
  switch (child.kind()) {
    case SyntaxKind::Text:
    case SyntaxKind::Space:
    case SyntaxKind::Parbreak:
    case SyntaxKind::Label:
    case SyntaxKind::Strong:
    case SyntaxKind::Emph:
    case SyntaxKind::Heading:
    case SyntaxKind::ListItem:
    case SyntaxKind::EnumItem:
    case SyntaxKind::TermItem:
    case SyntaxKind::Ref:
    case SyntaxKind::Equation: return !child.span().is_detached();
    default: return false;
  }
}

// A child whose content follows from its syntax alone, as `push_markup_item` keeps it: an equation
// is checked by its own entry instead, and a reference with a supplement is evaluated every time.
bool reusable(const SyntaxNode& child) {
  if (!run_kind(child)) return false;
  switch (child.kind()) {
    case SyntaxKind::Equation: return true;
    case SyntaxKind::Ref: return !ast::Ref::from_untyped(child)->supplement() && plain(child);
    default: return !child.is_inner() || plain(child);
  }
}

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

// Whether the children from `at` on start with a label, or a space and a label: it stays with the
// run before it, whose last item it labels, as a run it began could not be kept.
bool labelled_next(std::span<const SyntaxNode> children, size_t at) {
  if (at < children.size() && children[at].kind() == SyntaxKind::Space) at++;
  return at < children.size() && children[at].kind() == SyntaxKind::Label;
}

}  // namespace

bool keeping() { return t_no_keeping == 0; }
NoKeeping::NoKeeping() { t_no_keeping++; }
NoKeeping::~NoKeeping() { t_no_keeping--; }

namespace {

// Whether the walk over the children from `at`, having taken those before `end`, stops there.
// What follows `end` decides only there and one child before: whether a label comes next.
bool stops_at(std::span<const SyntaxNode> children, size_t at, size_t end) {
  if (end == children.size() || !run_kind(children[end])) return true;
  const size_t length = end - at;
  return !labelled_next(children, end) &&
         (length >= kLongestRun || (length >= kShortestRun && ends_run(children[end - 1])));
}

// Whether the children are the kept ones. A copy of a node has the node's bytes, so a run kept
// whole compares as one block; where the bytes differ, the nodes may still be the same.
bool same_children(std::span<const SyntaxNode> run, const std::vector<SyntaxNode>& kept) {
  if (std::memcmp(static_cast<const void*>(run.data()), static_cast<const void*>(kept.data()),
                  run.size() * sizeof(SyntaxNode)) == 0) {
    return true;
  }
  for (size_t i = 0; i < run.size(); i++) {
    if (!run[i].shares(kept[i]) && !same_child(run[i], kept[i])) return false;
  }
  return true;
}

// The entry kept for a run starting at child `at`, if any.
const Runs::Entry* run_entry(const Runs::Reader& reader, std::span<const SyntaxNode> children, size_t at) {
  if (at >= children.size() || !run_kind(children[at])) return nullptr;
  return reader.find(children[at].span().raw());
}

}  // namespace

size_t run_end(std::span<const SyntaxNode> children, size_t at) {
  // A label here labels what came before the run, which the run could not give back: the run
  // starts after it.
  if (labelled_next(children, at)) return at;
  size_t end = at;
  if (end < children.size() && run_kind(children[end])) {
    do {
      end++;
    } while (!stops_at(children, at, end));
  }
  return end - at >= kShortestRun ? end : at;
}

namespace {

// Where the kept run ends when it is the run the children cut at `at` now, and the same.
std::optional<size_t> run_holds(const KeptRun& run, std::span<const SyntaxNode> children, size_t at,
                                const void* context) {
  const std::vector<SyntaxNode>& kept = run.children;
  const size_t end = at + kept.size();
  if (end > children.size() || !same_children(children.subspan(at, kept.size()), kept)) return std::nullopt;
  // The same children cut the run where they did before, unless what follows it changed: the walk
  // must still go on over its last child and stop behind it.
  if (stops_at(children, at, end - 1) || !stops_at(children, at, end)) return std::nullopt;
  // The digests only read the names and what they stand for, never the store.
  for (const NamedCheck& named : run.named) {
    if (named.digest(context, named.names) != std::optional<u128>(named.bound)) return std::nullopt;
  }
  return end;
}

// As `find_run`, with the run found, when it was.
std::optional<size_t> find_kept_run(std::span<const SyntaxNode> children, size_t at, std::vector<Content>& items,
                                    const void* context, std::shared_ptr<const KeptRun>* taken) {
  // Most children that start no run say so by their kind, without the store's lock.
  if (at >= children.size() || !run_kind(children[at])) return std::nullopt;
  Store& s = store();
  auto reader = s.runs.read();
  const Runs::Entry* found = run_entry(reader, children, at);
  if (!found) return std::nullopt;
  const KeptRun& run = *found->value.run;
  const std::optional<size_t> end = run_holds(run, children, at, context);
  if (!end) return std::nullopt;
  reader.mark(*found);
  // The counts the copies write were asked for when the evaluation reached the run before.
  items.insert(items.end(), run.contents.begin(), run.contents.end());
  s.runs.hit();
  if (taken != nullptr) *taken = found->value.run;
  return end;
}

}  // namespace

std::optional<size_t> find_run(std::span<const SyntaxNode> children, size_t at, std::vector<Content>& items,
                               const void* context) {
  return find_kept_run(children, at, items, context, nullptr);
}

void LookAhead::reach(size_t at) {
  while (m_count > 0 && m_runs[m_first].first < at) {
    m_first = (m_first + 1) % kRuns;
    m_count--;
  }
  m_next = std::max(m_next, at);
  auto reader = store().runs.read();
  while (m_count < kRuns && m_next < m_children.size()) {
    // A kept run is taken to end where it did: a guess, which only decides what is asked for.
    size_t end;
    if (const Runs::Entry* found = run_entry(reader, m_children, m_next)) {
      const KeptRun& entry = *found->value.run;
      prefetch_lines(entry.children.data(), entry.children.size() * sizeof(SyntaxNode));
      prefetch_lines(entry.contents.data(), entry.contents.size() * sizeof(Content));
      end = std::min(m_next + entry.children.size(), m_children.size());
    } else {
      end = run_end(m_children, m_next);
      if (end == m_next) {
        m_next++;
        continue;
      }
    }
    m_runs[(m_first + m_count++) % kRuns] = {m_next, end};
    m_next = end;
  }
  // The next run's contents were asked for a few runs ago: now the counts its copies write, each a
  // reference in a box that an edit seldom finds in cache.
  if (m_count > 0) {
    if (const Runs::Entry* found = run_entry(reader, m_children, m_runs[m_first].first)) {
      for (const Content& content : found->value.run->contents) prefetch_for_write(&content.raw_box()->refs);
    }
  }
}

namespace {

// As `keep_run`, with what was kept, if it was.
std::shared_ptr<const KeptRun> keep_run_of(std::span<const SyntaxNode> run, std::span<const Content> contents,
                                           const void* context) {
  for (const SyntaxNode& child : run) {
    if (!reusable(child)) return nullptr;
  }
  Store& s = store();
  std::vector<NamedCheck> named;
  {
    // Each equation gave what this evaluation kept or took for its record, and that entry holds
    // while its names digest as they did.
    auto reader = s.nodes.read();
    for (const SyntaxNode& child : run) {
      if (child.kind() != SyntaxKind::Equation) continue;
      const Nodes::Entry* found = reader.find(record_of(child));
      if (!found || !reader.current(*found)) return nullptr;
      const NodeEntry& entry = found->value;
      if (entry.digest == nullptr ||
          !holds(entry, child, [&](const NodeEntry& kept) { return kept.digest(context, kept.names); })) {
        return nullptr;
      }
      named.push_back(NamedCheck{entry.digest, entry.bound, entry.names});
    }
  }
  auto kept = std::make_shared<const KeptRun>(KeptRun{std::vector<SyntaxNode>(run.begin(), run.end()),
                                                     std::vector<Content>(contents.begin(), contents.end()),
                                                     std::move(named)});
  s.runs.write().assign(run.front().span().raw(), RunEntry{kept});
  return kept;
}

}  // namespace

void keep_run(std::span<const SyntaxNode> run, std::span<const Content> contents, const void* context) {
  (void)keep_run_of(run, contents, context);
}

Trail::Trail(FileId file, std::span<const SyntaxNode> children) : m_file(file), m_children(children) {
  {
    auto reader = store().trails.read();
    if (const Trails::Entry* found = reader.find(file.raw())) m_last = found->value.steps;
  }
  if (m_last) {
    m_taken.reserve(m_last->size() + 16);
    prefetch_after(0);
  }
}

Trail::~Trail() = default;

struct Trail::Index {
  absl::flat_hash_map<uint64_t, size_t> steps;
};

std::optional<size_t> Trail::locate(uint64_t key) {
  if (!m_last) return std::nullopt;
  const std::vector<Step>& last = *m_last;
  // Nearly always the next step; past an edit that dropped runs, one further on: each miss in a
  // row looks twice as far.
  constexpr size_t kNear = 16;
  constexpr size_t kLost = 8;
  if (!m_index) {
    const size_t near = std::min(last.size(), m_cursor + (kNear << m_lost));
    for (size_t k = m_cursor; k < near; k++) {
      if (last[k].key == key) {
        m_lost = 0;
        return k;
      }
    }
    // Children the trail has not met are an edit's new ones, a few runs in a row; after more, the
    // steps are found by key.
    if (++m_lost < kLost) return std::nullopt;
  }
  if (!m_index) {
    m_index = std::make_unique<Index>();
    m_index->steps.reserve(last.size());
    for (size_t k = 0; k < last.size(); k++) m_index->steps.emplace(last[k].key, k);
  }
  const auto found = m_index->steps.find(key);
  if (found == m_index->steps.end() || found->second < m_cursor) return std::nullopt;
  return found->second;
}

void Trail::prefetch_after(size_t at) const {
  // The trail's steps are read in turn; what each run holds is asked for a few runs ahead: first
  // its record, then its lists, then the counts its copies write.
  const std::vector<Step>& last = *m_last;
  if (at + 9 < last.size() && last[at + 9].run) prefetch_lines(last[at + 9].run.get(), sizeof(KeptRun));
  if (at + 5 < last.size() && last[at + 5].run) {
    const KeptRun& run = *last[at + 5].run;
    prefetch_lines(run.children.data(), run.children.size() * sizeof(SyntaxNode));
    prefetch_lines(run.contents.data(), run.contents.size() * sizeof(Content));
  }
  if (at + 2 < last.size() && last[at + 2].run) {
    for (const Content& content : last[at + 2].run->contents) prefetch_for_write(&content.raw_box()->refs);
  }
}

std::optional<size_t> Trail::find(size_t at, std::vector<Content>& items, const void* context) {
  if (at >= m_children.size() || !run_kind(m_children[at])) return std::nullopt;
  const uint64_t key = m_children[at].span().raw();
  if (const std::optional<size_t> step = locate(key)) {
    m_cursor = *step + 1;
    prefetch_after(*step);
    const std::shared_ptr<const KeptRun>& run = (*m_last)[*step].run;
    // Nothing started a kept run here last time, and nothing was kept here since.
    if (!run) {
      m_taken.push_back(Step{key, nullptr});
      return std::nullopt;
    }
    if (const std::optional<size_t> end = run_holds(*run, m_children, at, context)) {
      items.insert(items.end(), run->contents.begin(), run->contents.end());
      store().runs.hit();
      m_taken.push_back(Step{key, run});
      return end;
    }
  }
  std::shared_ptr<const KeptRun> found;
  const std::optional<size_t> end = find_kept_run(m_children, at, items, context, &found);
  m_taken.push_back(Step{key, std::move(found)});
  return end;
}

void Trail::keep(std::span<const SyntaxNode> run, std::span<const Content> contents, const void* context) {
  std::shared_ptr<const KeptRun> kept = keep_run_of(run, contents, context);
  // The run was made where the last step found none.
  if (kept && !m_taken.empty() && m_taken.back().key == run.front().span().raw()) m_taken.back().run = std::move(kept);
}

void Trail::save() {
  auto steps = std::make_shared<const std::vector<Step>>(std::move(m_taken));
  m_taken.clear();
  store().trails.write().assign(m_file.raw(), TrailEntry{std::move(steps)});
  // The trail before holds a count of every run it took, each a cold line by now: let them go off
  // the evaluation's path.
  if (m_last) {
    memo::Dropped last;
    last.push_back(std::move(m_last));
    memo::release_later(std::move(last));
  }
}

}  // namespace runel::markup_reuse

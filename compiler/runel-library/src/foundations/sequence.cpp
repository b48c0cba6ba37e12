#include "runel/library/foundations/sequence.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <tuple>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/memo/store_impl.h"
#include "runel/utils/prefetch.h"
#include "runel/utils/runs.h"

#include "content_record.h"

namespace runel {

namespace {

const std::vector<Content>& children_of(const Content& content) { return unpack<SequenceElem>(content).children; }

CastInfo children_input() { return CastInfo::type(types::array); }
bool always_set(const Content&) { return true; }
std::optional<Value> children_value(const Content& content) {
  Array items;
  items.reserve(children_of(content).size());
  for (const Content& child : children_of(content)) items.push(Value(child));
  return Value(std::move(items));
}
std::optional<Value> children_with_styles(const Content& content, StyleChain) { return children_value(content); }
std::optional<Value> no_value_from_styles(StyleChain) { return std::nullopt; }
void nothing_to_materialize(Content&, StyleChain) {}
bool children_eq(const Content& a, const Content& b) { return children_of(a) == children_of(b); }

const FieldVtable kFields[] = {{
    .name = "children",
    .docs = "The elements.",
    .source_path = "foundations/content",
    .qualified_name = "SequenceElem::children",
    .positional = true,
    .required = true,
    .input = children_input,
    .is_set = always_set,
    .get = children_value,
    .get_with_styles = children_with_styles,
    .get_from_styles = no_value_from_styles,
    .materialize = nothing_to_materialize,
    .eq = children_eq,
}};

SourceResult<Content> construct(Engine&, Args& args) {
  Spanned<Array> items = RUNEL_TRY(args.expect_positional<Spanned<Array>>("children"));
  SequenceElem elem;
  elem.children.reserve(items.v.size());
  for (const Value& item : items.v) {
    auto child = from_value<Content>(item);
    if (child.is_err()) return Err(child.error().into_diagnostics(items.span));
    elem.children.push_back(child.release_value());
  }
  return pack(std::move(elem));
}

const ContentVtable kVtable{
    .name = "sequence",
    .title = "Sequence",
    .docs = "A sequence of content.",
    .source_path = "foundations/content",
    .type_name = "SequenceElem",
    .keywords = {},
    .fields = kFields,
    .construct = construct,
    .set = set_nothing,
    .drop = elem_entries::drop<SequenceElem>,
    .clone = elem_entries::clone<SequenceElem>,
    .hash = elem_entries::hash<SequenceElem>,
    .debug = elem_entries::debug<SequenceElem>,
    .repr = repr_sequence,
};

}  // namespace

const ContentVtable& SequenceElem::vtable() { return kVtable; }

namespace {

// A long sequence, the top of a document above all, is hashed as runs of children, each written
// as the digest of its children's records: the words a child's hash is made of (its kind, header,
// field hash and span). An edit leaves most records as they were, even for elements evaluated
// anew, and a kept run's digest is then found by comparing records instead of hashing them again.
// Where a run ends follows from its children alone, so the hash stays a function of the
// sequence's value, and a child inserted or removed changes only the runs around it.
constexpr size_t kRunsFrom = 256;
constexpr size_t kShortestRun = 4;
constexpr size_t kLongestRun = 64;

// The child's record, returning its length in words. A rare child with high lifecycle bits
// enters as the hash that `hash_content` makes of it, behind a word no kind pointer is.
size_t record_of(const Content& child, uint64_t (&out)[9]) {
  const ContentHeader& header = child.header();
  if (!header.lifecycle.high().words().empty()) {
    StableHasher h;
    child.hash(h);
    const u128 whole = h.finish128();
    out[0] = 0;
    out[1] = static_cast<uint64_t>(whole);
    out[2] = static_cast<uint64_t>(whole >> 64);
    return 3;
  }
  return content_record_words(child, out);
}

// Whether two children write the same record: the same box under the same span (a shared box
// is copied before a change), or equal records.
bool same_record(const Content& a, const Content& b) {
  if (a.ptr_eq(b)) return a.span().raw() == b.span().raw();
  if (&a.vtable() != &b.vtable() || a.span().raw() != b.span().raw()) return false;
  uint64_t x[9];
  uint64_t y[9];
  const size_t n = record_of(a, x);
  return n == record_of(b, y) && std::equal(x, x + n, y);
}

// Ends a run after about one child in 16.
bool ends_run(const Content& child) {
  const uint64_t mixed = (element_word(child.vtable()) ^ child.span().raw()) * 0x9E3779B97F4A7C15ull;
  return (mixed >> 60) == 0;
}

struct KeptRun {
  // Handles, whose boxes stay unchanged while they are held.
  std::vector<Content> children;
  u128 digest;
  // For a whole sequence: its runs in order, kept under its first and its last child.
  std::vector<std::shared_ptr<const KeptRun>> runs;
};

// Keyed by the first child's span and kind and the run's length; the kept run is shared, so that a
// run compared outside the lock is one handle to copy, not one per child. Aged as the memo caches
// are, so that a run no compile asked for lately is dropped with them. A whole sequence is kept
// under its end's span behind a null kind, which no run has.
using RunKey = std::tuple<uint64_t, const void*, size_t>;
using RunStore = memo::Store<absl::flat_hash_map<RunKey, memo::Held<std::shared_ptr<const KeptRun>>>>;

// Never destroyed: the contents it keeps may outlive other statics.
RunStore& run_store() {
  static auto* const store = new RunStore("sequence_runs");
  return *store;
}

struct Run {
  size_t start;
  size_t len;
  std::optional<u128> digest;
};

RunKey key_of(std::span<const Content> run) {
  return {run.front().span().raw(), &run.front().vtable(), run.size()};
}

RunKey first_key(std::span<const Content> children) { return {children.front().span().raw(), nullptr, 0}; }
RunKey last_key(std::span<const Content> children) { return {children.back().span().raw(), nullptr, 1}; }

// The same box, kind and span: a handle's three words.
static_assert(sizeof(Content) == 2 * sizeof(void*) + sizeof(uint64_t));
bool same_handles(const Content* a, const Content* b, size_t n) {
  return std::memcmp(static_cast<const void*>(a), static_cast<const void*>(b), n * sizeof(Content)) == 0;
}

void hash_runs(std::span<const Content> children, StableHasher& h) {
  RunStore& store = run_store();
  std::vector<Run> runs;
  runs.reserve(children.size() / 8);
  std::vector<std::shared_ptr<const KeptRun>> parts;
  parts.reserve(children.size() / 8);

  // An edit leaves most of a long sequence as it was. Where the cut reaches the start of a run
  // of the sequence hashed before, before the edit or shifted by it, and that run holds the same
  // handles and ends there whatever follows, it is the run cut there now and is taken as it was;
  // only the children between are cut and looked up.
  std::shared_ptr<const KeptRun> whole;
  bool found_first = false;
  {
    auto reader = store.read();
    const RunStore::Entry* found = reader.find(first_key(children));
    found_first = found != nullptr;
    if (!found) found = reader.find(last_key(children));
    if (found) {
      reader.use(*found);
      whole = found->value;
    }
  }
  const size_t n = children.size();
  std::vector<size_t> starts;
  if (whole) {
    // Read a compile ago: the runs' records and handles are asked for in passes first.
    for (const std::shared_ptr<const KeptRun>& run : whole->runs) __builtin_prefetch(run.get());
    starts.reserve(whole->runs.size() + 1);
    size_t at = 0;
    for (const std::shared_ptr<const KeptRun>& run : whole->runs) {
      prefetch_lines(run->children.data(), run->children.size() * sizeof(Content));
      starts.push_back(at);
      at += run->children.size();
    }
    starts.push_back(at);
  }
  const size_t old_runs = whole ? whole->runs.size() : 0;
  const size_t old_n = whole ? starts.back() : 0;
  auto takes = [&](size_t k, size_t start) {
    const std::vector<Content>& kept = whole->runs[k]->children;
    const size_t len = kept.size();
    return start + len <= n && same_handles(children.data() + start, kept.data(), len) &&
           (start + len == n || run_closed(len, kShortestRun, kLongestRun, ends_run(kept.back())));
  };
  size_t hits = 0;
  bool unchanged = found_first && old_n == n;
  size_t before = 0;
  size_t after = 0;
  for (size_t start = 0; start < n;) {
    size_t k = old_runs;
    if (whole) {
      while (before < old_runs && starts[before] < start) before++;
      if (before < old_runs && starts[before] == start && takes(before, start)) {
        k = before;
      } else if (old_n != n && start + old_n >= n) {
        const size_t old_start = start + old_n - n;
        while (after < old_runs && starts[after] < old_start) after++;
        if (after < old_runs && starts[after] == old_start && takes(after, start)) k = after;
      }
    }
    if (k < old_runs) {
      unchanged = unchanged && k == runs.size();
      runs.push_back({start, whole->runs[k]->children.size(), whole->runs[k]->digest});
      parts.push_back(whole->runs[k]);
      hits++;
    } else {
      unchanged = false;
      runs.push_back({start, run_length(n, start, kShortestRun, kLongestRun, [&](size_t i) { return ends_run(children[i]); }),
                      std::nullopt});
      parts.emplace_back();
    }
    start += runs.back().len;
  }
  unchanged = unchanged && runs.size() == old_runs;
  const bool any_cut = hits < runs.size();

  // Runs of the same handles are found under the lock. A run holding elements made anew is
  // compared by records outside it, on a copy of the kept run, as making a new element's field
  // hash may hash a long sequence inside it.
  std::vector<std::pair<size_t, std::shared_ptr<const KeptRun>>> candidates;
  if (any_cut) {
    auto reader = store.read();
    // The kept runs were last read a compile ago: each run's slot, kept run and handles are asked
    // for in a pass of their own, so that the misses of many runs overlap instead of each run
    // waiting for its three in turn.
    std::vector<const RunStore::Entry*> stored(runs.size(), nullptr);
    for (size_t i = 0; i < runs.size(); i++) {
      if (!runs[i].digest) reader.prefetch(key_of(children.subspan(runs[i].start, runs[i].len)));
    }
    for (size_t i = 0; i < runs.size(); i++) {
      if (runs[i].digest) continue;
      stored[i] = reader.find(key_of(children.subspan(runs[i].start, runs[i].len)));
      if (stored[i]) __builtin_prefetch(stored[i]->value.get());
    }
    for (size_t i = 0; i < runs.size(); i++) {
      if (!stored[i]) continue;
      const std::vector<Content>& kept = stored[i]->value->children;
      prefetch_lines(kept.data(), kept.size() * sizeof(Content));
    }
    for (size_t i = 0; i < runs.size(); i++) {
      std::span<const Content> at = children.subspan(runs[i].start, runs[i].len);
      if (!stored[i]) continue;
      reader.use(*stored[i]);
      const KeptRun& kept = *stored[i]->value;
      if (!same_handles(at.data(), kept.children.data(), at.size())) {
        candidates.emplace_back(i, stored[i]->value);
        continue;
      }
      runs[i].digest = kept.digest;
      parts[i] = stored[i]->value;
      hits++;
    }
  }
  // A run found by its records is kept again with the handles at hand: else it would be compared
  // record by record on every hash to come, once its children were evaluated anew (a file read
  // again, a run of markup made again), as their boxes never come back.
  std::vector<std::pair<RunKey, std::shared_ptr<const KeptRun>>> made;
  for (const auto& [i, kept] : candidates) {
    std::span<const Content> at = children.subspan(runs[i].start, runs[i].len);
    if (!std::equal(at.begin(), at.end(), kept->children.begin(), same_record)) continue;
    runs[i].digest = kept->digest;
    hits++;
    parts[i] = std::make_shared<const KeptRun>(KeptRun{std::vector<Content>(at.begin(), at.end()), kept->digest, {}});
    made.emplace_back(key_of(at), parts[i]);
  }
  candidates.clear();
  for (size_t i = 0; i < hits; i++) store.hit();
  for (size_t i = 0; i < runs.size(); i++) {
    Run& run = runs[i];
    if (run.digest) continue;
    std::span<const Content> at = children.subspan(run.start, run.len);
    // One write per run: a call per child would cost as much again as hashing its words.
    uint64_t records[kLongestRun * 9];
    size_t words = 0;
    for (const Content& child : at) {
      uint64_t record[9];
      const size_t count = record_of(child, record);
      std::copy(record, record + count, records + words);
      words += count;
    }
    StableHasher inner;
    inner.write(records, words * sizeof(uint64_t));
    run.digest = inner.finish128();
    parts[i] = std::make_shared<const KeptRun>(KeptRun{std::vector<Content>(at.begin(), at.end()), *run.digest, {}});
    made.emplace_back(key_of(at), parts[i]);
    store.miss();
  }
  // Kept again whenever it changed, or was found only under its last child.
  if (!unchanged) {
    auto next = std::make_shared<const KeptRun>(KeptRun{{}, 0, std::move(parts)});
    made.emplace_back(first_key(children), next);
    made.emplace_back(last_key(children), std::move(next));
  }
  if (!made.empty()) {
    auto writer = store.write();
    for (auto& [key, kept] : made) writer.assign(key, std::move(kept));
  }
  for (const Run& run : runs) h.write_u128(*run.digest);
}

}  // namespace

void SequenceElem::hash(StableHasher& h) const {
  h.write_usize(children.size());
  if (children.size() >= kRunsFrom) return hash_runs(children, h);
  for (const Content& child : children) child.hash(h);
}

std::string SequenceElem::debug() const {
  std::string out = "Sequence [";
  for (size_t i = 0; i < children.size(); i++) {
    if (i > 0) out += ", ";
    out += children[i].debug();
  }
  out += "]";
  return out;
}

Content Content::sequence(std::vector<Content> children) {
  if (children.empty()) return Content::empty();
  if (children.size() == 1) return std::move(children.front());
  return pack(SequenceElem{std::move(children)});
}

Content operator+(Content a, const Content& b) {
  bool left_seq = a.is<SequenceElem>();
  bool right_seq = b.is<SequenceElem>();
  if (left_seq) {
    Packed<SequenceElem> left = *Packed<SequenceElem>::from(std::move(a));
    std::vector<Content>& children = left.get_mut().children;
    if (right_seq) {
      const std::vector<Content>& more = children_of(b);
      children.insert(children.end(), more.begin(), more.end());
    } else {
      children.push_back(b);
    }
    return std::move(left).into_content();
  }
  if (right_seq) {
    Packed<SequenceElem> right = *Packed<SequenceElem>::from(b);
    std::vector<Content>& children = right.get_mut().children;
    children.insert(children.begin(), std::move(a));
    return std::move(right).into_content();
  }
  return pack(SequenceElem{{std::move(a), b}});
}

Content& Content::operator+=(const Content& other) {
  if (&other == this) {
    Content twice = other;
    return *this += twice;
  }
  Content left = std::exchange(*this, Content::empty());
  *this = std::move(left) + other;
  return *this;
}

Content Content::repeat(uint64_t count) const {
  std::vector<Content> copies(count, *this);
  return Content::sequence(std::move(copies));
}

}  // namespace runel

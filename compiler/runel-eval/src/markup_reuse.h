// Contents of the evaluations before, given back for markup they meet again unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/label.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel::markup_reuse {

// An edit evaluates its document again, and most of it is words, plain strong or emphasised text,
// headings, list items and references that the reparse left alone, with their spans. Giving back
// the content made for them last time keeps that content's cached hash, so what hashes the
// evaluated document afterwards pays only for what the edit made new.
//
// Only markup whose content follows from its syntax alone is kept: a text leaf (by its span and
// text), and a strong, emphasis, heading, list, enumeration or term item node whose bodies hold
// text and spaces only, or a reference without supplement (by its record, which the entry keeps
// alive, and its span). An equation of math text, attachments, fractions, roots and identifiers
// is kept as well, with the values its identifiers stood for: it is found again only while they
// stand for the same values. Entries live for two generations; evaluating a main file
// starts the next one, and `memo::evict(0)` drops them all. Any thread may ask.

// Starts an evaluation of the main file `file` on this thread: whether it looks for kept contents
// and keeps them. The first one since `memo::evict(0)` has nothing to find, and what it kept would
// serve only a next evaluation that a cold compile never makes: it keeps nothing (the caller holds
// a `NoKeeping` while it runs), and the evaluations after it keep, each starting the next
// generation.
[[nodiscard]] bool start_main(FileId file);

// The next generation: what the one before last did not use again is dropped.
void next_generation();

std::optional<Content> find_text(Span span, const SharedString& text);
void keep_text(Span span, const SharedString& text, const Content& content);

// Whether the node (one of the kinds above) is one whose content may be kept: its markup bodies
// hold text and spaces only.
bool plain(const SyntaxNode& node);
// `bound` is the digest of what the node's names stood for when it was evaluated: an entry is
// found again only with the same digest. Nodes that name nothing pass 0.
std::optional<Content> find_node(const SyntaxNode& node, u128 bound = 0);
// Hashes the content in its box first, before a label after the node copies it: else every copy
// would hash the fields again on every edit.
void keep_node(const SyntaxNode& node, const Content& content, u128 bound = 0);

// The same for a node whose digest is taken over some of its descendants alone (`names`, within
// the node's record, in order): a kept record is unchanged, so finding it again only digests what
// those stand for now, with `digest` (given `context`), without a walk over the node's syntax.
using NamesDigest = std::optional<u128> (*)(const void* context, std::span<const SyntaxNode* const> names);
std::optional<Content> find_named(const SyntaxNode& node, NamesDigest digest, const void* context);
// `digest` is the one that made `bound`: a run that holds the node asks it again.
void keep_named(const SyntaxNode& node, const Content& content, u128 bound, std::vector<const SyntaxNode*> names,
                NamesDigest digest);

// `item` labelled with `label`: the box made last time for the very same box and label. A label
// copies what it labels, so each labelled heading or equation would otherwise be a new box on
// every edit, hashed and compared field by field again.
Content labelled(Content item, Label label);

// Runs of markup children kept whole: text leaves, spaces, paragraph breaks, labels and the nodes
// of the kinds above, cut where the children say (at most a few dozen each), so that an edit's
// markup finds most runs by comparing children, with one lookup per run instead of one per child.
// A run's equations are found again while the names they hold stand for the same values, asked of
// `context` through the digest each was kept with.
// Where the run that starts at child `at` ends; `at` when none starts there.
size_t run_end(std::span<const SyntaxNode> children, size_t at);
// The end of the run that starts at child `at`, after appending the contents it gave last time:
// when the run the children cut there is kept and the same; none, appending nothing, else. Found
// by its first child, without a walk over the children to cut it.
std::optional<size_t> find_run(std::span<const SyntaxNode> children, size_t at, std::vector<Content>& items,
                               const void* context);
// Keeps what the run gave, `contents` (its labels attached within it, and nothing reported): unless
// one of its nodes may not be kept, or an equation in it was not kept by this evaluation.
void keep_run(std::span<const SyntaxNode> run, std::span<const Content> contents, const void* context);

// The runs a main file's top-level markup looked for last time, in order, each with what it found
// or kept: an edit's evaluation of it takes each unchanged run from here, by comparing its first
// child with the one expected next, instead of looking it up in the store, and asks the store only
// where the two part. What it takes passes the same checks as a run found in the store, so the
// contents are the same either way.
class Trail {
 public:
  struct Step;
  // The trail the last evaluation of `file`'s top level left, over its `children` now.
  Trail(FileId file, std::span<const SyntaxNode> children);
  ~Trail();
  Trail(const Trail&) = delete;
  Trail& operator=(const Trail&) = delete;

  // As `find_run`.
  std::optional<size_t> find(size_t at, std::vector<Content>& items, const void* context);
  // As `keep_run`, for the run that starts where the last miss was.
  void keep(std::span<const SyntaxNode> run, std::span<const Content> contents, const void* context);
  // The evaluation is through: the next one of the file starts from what this one looked for.
  void save();

 private:
  // Where `key` is in the trail from the cursor on, if it is.
  std::optional<size_t> locate(uint64_t key);
  void prefetch_after(size_t at) const;

  struct Index;
  FileId m_file;
  std::span<const SyntaxNode> m_children;
  std::shared_ptr<const std::vector<Step>> m_last;
  // The next step expected; the steps by key, made once the trail seems lost.
  size_t m_cursor = 0;
  size_t m_lost = 0;
  std::unique_ptr<Index> m_index;
  std::vector<Step> m_taken;
};

// Asks for the entries that finding the runs a little ahead of the evaluation will read: an edit
// finds them a compile after it last touched them, and otherwise waits for each in turn. Only
// asks: it never changes what is found.
class LookAhead {
 public:
  explicit LookAhead(std::span<const SyntaxNode> children) : m_children(children) {}
  // The evaluation is past every child before `at`: at the start, and at the end of each run.
  void reach(size_t at);

 private:
  static constexpr size_t kRuns = 4;
  std::span<const SyntaxNode> m_children;
  // The runs asked for and not yet reached, as first child and end, oldest first.
  std::array<std::pair<size_t, size_t>, kRuns> m_runs{};
  size_t m_first = 0, m_count = 0;
  // The first child not yet looked at.
  size_t m_next = 0;
};

// Whether this thread's evaluation looks for kept contents and keeps them; not while a `NoKeeping`
// lives on the thread: an evaluation with no next one would only fill the store.
bool keeping();
class NoKeeping {
 public:
  NoKeeping();
  ~NoKeeping();
  NoKeeping(const NoKeeping&) = delete;
  NoKeeping& operator=(const NoKeeping&) = delete;
};

}  // namespace runel::markup_reuse

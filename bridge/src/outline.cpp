// The outline of the last successful compile: every heading the document laid out, with its
// final numbering, its page and point, and where it starts in its file. The lock is held for the
// whole call, the reading of source files included, so no compile replaces the document meanwhile.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "arena.h"
#include "c_results.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/model/heading.h"
#include "runel/library/foundations/selector.h"
#include "runel/utils/fatal.h"
#include "runel_bridge.h"
#include "utf16.h"
#include "words.h"

namespace runel::bridge {

namespace {

// A heading's record and where its file says it starts.
struct PendingHeading {
  OutlineItemRecord record;
  Span span;
};

// The byte offsets at which the nodes numbered `wanted` (sorted, unique) start, in one walk of the
// tree that enters only subtrees whose number interval holds a wanted number: finding each heading's
// node on its own would walk the file's top level once per heading.
std::vector<std::optional<uint64_t>> node_starts(const SyntaxNode& root, const std::vector<uint64_t>& wanted) {
  std::vector<std::optional<uint64_t>> starts(wanted.size());
  struct Visit {
    const SyntaxNode* node;
    uint64_t offset;
  };
  std::vector<Visit> stack{{&root, 0}};
  while (!stack.empty()) {
    Visit visit = stack.back();
    stack.pop_back();
    uint64_t number = visit.node->span().number();
    auto first = std::lower_bound(wanted.begin(), wanted.end(), number);
    if (first == wanted.end() || *first >= visit.node->upper()) continue;
    if (*first == number) starts[static_cast<size_t>(first - wanted.begin())] = visit.offset;
    std::span<const SyntaxNode> children = visit.node->children();
    uint64_t offset = visit.offset + visit.node->len();
    for (size_t i = children.size(); i-- > 0;) {
      offset -= children[i].len();
      stack.push_back({&children[i], offset});
    }
  }
  return starts;
}

// Fills the location and path of every heading of one project file, whose source is read once.
void place_in_file(const BridgeState& state, FileId id, std::vector<PendingHeading*>& headings) {
  auto source = ArenaWorld(state).source(id);
  if (source.is_err()) return;
  std::vector<uint64_t> table = utf16_offset_table(source.value().text());
  std::vector<uint64_t> wanted;
  for (const PendingHeading* heading : headings) {
    if (!heading->span.raw_range()) wanted.push_back(heading->span.number());
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<std::optional<uint64_t>> starts = node_starts(source.value().root(), wanted);

  std::optional<std::string> path;
  auto resolved = resolve_file_path(state, id);
  if (resolved.is_ok()) path = display_path(resolved.value());
  for (PendingHeading* heading : headings) {
    std::optional<uint64_t> start;
    if (auto raw = heading->span.raw_range()) {
      start = raw->first;
    } else {
      size_t at = static_cast<size_t>(std::lower_bound(wanted.begin(), wanted.end(), heading->span.number()) - wanted.begin());
      start = starts[at];
    }
    if (!start) continue;
    // A location beyond 32 bits is left out rather than cut.
    uint64_t location = utf16_at(table, *start);
    heading->record.location = location <= UINT32_MAX ? static_cast<uint32_t>(location) : 0;
    heading->record.path = path ? c_text(*path) : nullptr;
  }
}

std::vector<OutlineItemRecord> document_outline(const BridgeState& state) {
  const PagedDocument& document = *state.document;
  std::vector<PendingHeading> pending;
  for (const Content& content : document.introspector->query(Selector::elem(HeadingElem::vtable()))) {
    if (!content.is<HeadingElem>()) continue;
    const HeadingElem& heading = unpack<HeadingElem>(content);
    std::string raw;
    const Str* numbers =
        content.header().location ? document.introspector->heading_numbers(*content.header().location) : nullptr;
    if (numbers) {
      raw = std::string(numbers->view());
      raw += ' ';
    }
    raw += plain_text(heading.body).view();
    std::string title = join_words(raw);
    if (title.empty()) continue;

    OutlineItemRecord record{};
    record.level = static_cast<uint32_t>(heading.resolve_level(StyleChain()).get());
    if (content.header().location.has_value()) {
      if (auto position = document.introspector->paged_position(*content.header().location)) {
        record.page = static_cast<uint32_t>(position->page.get() - 1);
        record.x = static_cast<float>(position->point.x.to_pt());
        record.y = static_cast<float>(position->point.y.to_pt());
      }
    }
    record.title = c_text(title);
    pending.push_back(PendingHeading{record, content.span()});
  }

  // Headings of detached spans and of package files keep no location and no path.
  std::unordered_map<FileId, std::vector<PendingHeading*>> by_file;
  for (PendingHeading& heading : pending) {
    std::optional<FileId> id = heading.span.id();
    if (id && !id->get().root.package_spec().has_value()) by_file[*id].push_back(&heading);
  }
  for (auto& [id, headings] : by_file) place_in_file(state, id, headings);

  std::vector<OutlineItemRecord> records;
  records.reserve(pending.size());
  for (const PendingHeading& heading : pending) records.push_back(heading.record);
  return records;
}

}  // namespace

}  // namespace runel::bridge

extern "C" DocumentOutlineResult runel_document_outline(void) noexcept {
  namespace bridge = runel::bridge;
  bridge::StateAccess access = bridge::lock_state();
  if (!access.state.document) return DocumentOutlineResult{nullptr, 0, 0};
  std::vector<OutlineItemRecord> records = bridge::document_outline(access.state);
  if (records.empty()) return DocumentOutlineResult{nullptr, 0, 1};
  auto* items = static_cast<OutlineItemRecord*>(std::malloc(records.size() * sizeof(OutlineItemRecord)));
  if (items == nullptr) runel::fatal("out of memory");
  std::copy(records.begin(), records.end(), items);
  return DocumentOutlineResult{items, records.size(), 1};
}

extern "C" void runel_free_document_outline_result(DocumentOutlineResult result) noexcept {
  if (result.items == nullptr || result.count == 0) return;
  for (size_t i = 0; i < result.count; i++) {
    std::free(result.items[i].title);
    std::free(result.items[i].path);
  }
  std::free(result.items);
}

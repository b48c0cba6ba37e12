// The outline of the last successful compile: every heading the document laid out, with its
// final numbering, its page and point, and where it starts in its file. The lock is held for the
// whole call, the reading of source files included, so no compile replaces the document meanwhile.
#include <cstdlib>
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
#include "runel_bridge.h"
#include "utf16.h"
#include "words.h"

namespace runel::bridge {

namespace {

// A file's source with its UTF-16 table, read at most once per call; none when unreadable.
struct SourceLocations {
  Source source;
  std::vector<uint64_t> table;
};
using SourceLocationCache = std::unordered_map<FileId, std::optional<SourceLocations>>;

struct OutlinePlace {
  uint32_t location = 0;
  std::optional<std::string> path;
};

OutlinePlace source_place(const BridgeState& state, SourceLocationCache& cache, Span span) {
  OutlinePlace place;
  std::optional<FileId> id = span.id();
  if (!id || id->get().root.package_spec().has_value()) return place;
  auto cached = cache.find(*id);
  if (cached == cache.end()) {
    auto source = ArenaWorld(state).source(*id);
    std::optional<SourceLocations> entry;
    if (source.is_ok()) {
      std::vector<uint64_t> table = utf16_offset_table(source.value().text());
      entry = SourceLocations{source.release_value(), std::move(table)};
    }
    cached = cache.emplace(*id, std::move(entry)).first;
  }
  if (!cached->second) return place;
  const SourceLocations& file = *cached->second;
  std::optional<uint64_t> start;
  if (auto raw = span.raw_range()) {
    start = raw->first;
  } else if (auto range = file.source.range(span.number(), std::nullopt)) {
    start = range->first;
  }
  if (!start) return place;
  // A location beyond 32 bits is left out rather than cut.
  uint64_t location = utf16_at(file.table, *start);
  place.location = location <= UINT32_MAX ? static_cast<uint32_t>(location) : 0;
  auto path = resolve_file_path(state, *id);
  if (path.is_ok()) place.path = display_path(path.value());
  return place;
}

std::vector<OutlineItemRecord> document_outline(const BridgeState& state) {
  const PagedDocument& document = *state.document;
  SourceLocationCache cache;
  std::vector<OutlineItemRecord> records;
  for (const Content& content : document.introspector->query(Selector::elem(HeadingElem::vtable()))) {
    if (!content.is<HeadingElem>()) continue;
    const HeadingElem& heading = unpack<HeadingElem>(content);
    std::string raw;
    if (heading.numbers) {
      raw = std::string(heading.numbers->view());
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
    OutlinePlace place = source_place(state, cache, content.span());
    record.location = place.location;
    record.title = c_text(title);
    record.path = place.path ? c_text(*place.path) : nullptr;
    records.push_back(record);
  }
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
  if (items == nullptr) std::abort();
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

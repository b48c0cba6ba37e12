#include "document_fixture.h"

#include <gtest/gtest.h>

#include <utility>

#include "frame_dump.h"
#include "layout_world.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/layout/pages.h"
#include "runel/library/text/text_item.h"

namespace runel::layout_test {

const Routines& full_routines() { return routines(); }

DocumentRun::DocumentRun(std::string_view path, std::string markup, const Routines& table)
    : m_world(std::make_unique<MemoryWorld>(library(), path, std::move(markup))),
      m_engine{m_sink, m_route, table, m_world.get(), nullptr, nullptr, &library()} {
  m_world->add_builtin_fonts();
  Source source = m_world->source(m_world->main()).release_value();
  TraceTarget no_target;
  SourceResult<Module> module = eval(*m_world, library(), no_target, m_sink, Route::root(), source);
  if (module.is_err()) {
    ADD_FAILURE() << "evaluation failed: " << module.error()[0].message.str();
    return;
  }
  m_content = module.value().content();
}

std::string DocumentRun::warnings() const {
  std::string out;
  for (const CompilerDiagnostic& warning : m_sink.warnings()) out += warning.message.str() + "\n";
  return out;
}

SourceResult<PagedDocument> DocumentRun::create(const Styles& root) {
  return runel::create(m_engine, m_content, StyleChain(root));
}

std::string DocumentRun::error(const Styles& root) {
  SourceResult<PagedDocument> result = create(root);
  return result.is_ok() ? "ok" : result.error()[0].message.str();
}

std::vector<const Tag*> tags_in(const Frame& frame) {
  std::vector<const Tag*> out;
  std::vector<const Frame*> stack = {&frame};
  while (!stack.empty()) {
    const Frame* current = stack.back();
    stack.pop_back();
    std::span<const FrameEntry> items = current->items();
    // Groups go on the stack in reverse, so that they are walked in order.
    std::vector<const Frame*> groups;
    for (const FrameEntry& entry : items) {
      if (const Tag* tag = std::get_if<Tag>(&entry.second.value)) out.push_back(tag);
      if (const GroupItem* group = entry.second.as_group()) groups.push_back(&group->frame);
    }
    for (size_t i = groups.size(); i-- > 0;) stack.push_back(groups[i]);
  }
  return out;
}

size_t start_tags_of(const Frame& frame, std::string_view element) {
  size_t count = 0;
  for (const Tag* tag : tags_in(frame)) {
    if (const Tag::Start* start = tag->as_start(); start && start->elem.elem().name() == element) count++;
  }
  return count;
}

std::optional<Point> text_position(const Frame& frame, std::string_view text) {
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.tag() == FrameItem::Kind::Text &&
        std::get<std::shared_ptr<const TextItem>>(entry.second.value)->text.str() == text) {
      return entry.first;
    }
    if (const GroupItem* group = entry.second.as_group()) {
      if (std::optional<Point> inner = text_position(group->frame, text)) {
        return Point(entry.first.x + inner->x, entry.first.y + inner->y);
      }
    }
  }
  return std::nullopt;
}

size_t text_count(const Frame& frame, std::string_view text) {
  size_t count = 0;
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.tag() == FrameItem::Kind::Text) {
      count += std::get<std::shared_ptr<const TextItem>>(entry.second.value)->text.str() == text;
    }
    if (const GroupItem* group = entry.second.as_group()) count += text_count(group->frame, text);
  }
  return count;
}

std::string dump_pages(const PagedDocument& document) {
  std::string out;
  for (size_t i = 0; i < document.pages.size(); i++) {
    out += "page " + std::to_string(i + 1) + " number " + std::to_string(document.pages[i].number) + "\n";
    out += dump_frame(document.pages[i].frame);
  }
  return out;
}

}  // namespace runel::layout_test

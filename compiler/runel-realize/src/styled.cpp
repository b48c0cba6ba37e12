// Styled content: the checks of set rules that may only stand at the top of a document, the
// marking of styles outside all containers, the page breaks around page set rules, and the groups
// that styles interrupt.
#include <optional>
#include <utility>

#include "runel/library/engine/sink.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/model/document_info.h"
#include "state.h"

namespace runel::realization {

namespace {

// The element a style entry belongs to: a property's, or that of an element selector.
const ContentVtable* entry_element(const Style& style) {
  if (const Property* property = style.property()) return property->element;
  if (const Recipe* recipe = style.recipe()) {
    if (recipe->selector()) {
      if (std::optional<Element> elem = recipe->selector()->element()) return &elem->vtable();
    }
  }
  return nullptr;
}

Span entry_span(const Style& style) {
  if (const Property* property = style.property()) return property->span;
  if (const Recipe* recipe = style.recipe()) return recipe->span();
  return Span::detached();
}

bool sets_document_format(const Styles& local) {
  for (const HashedStyle& entry : local.entries()) {
    const Property* property = entry.style().property();
    if (property && property->element == &DocumentElem::vtable() && property->field == DocumentElem::kFormatField) {
      return true;
    }
  }
  return false;
}

Diagnostics error_at(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

// Checks the entries by their element; whether a page set rule asks for breaks around the content.
SourceResult<bool> check_entries(RealizeState& state, const Styles& local, StyleChain outer) {
  using Kind = RealizeMode::Kind;
  const Kind mode = state.mode.kind();
  bool page_break = false;
  for (const HashedStyle& entry : local.entries()) {
    const ContentVtable* element = entry_element(entry.style());
    if (!element) continue;
    if (element == &DocumentElem::vtable()) {
      if (mode == Kind::Bundle) continue;
      if (mode != Kind::Document) {
        return Err(error_at(entry_span(entry.style()), "document set rules are not allowed inside of containers"));
      }
      populate_info(state, local, false);
      if (sets_document_format(local)) {
        return Err(error_at(entry_span(entry.style()), "setting the document format is only supported in the bundle target"));
      }
    } else if (element == &TextElem::vtable()) {
      if (mode == Kind::Document) populate_info(state, local, true);
    } else if (element == &PageElem::vtable()) {
      if (mode == Kind::Bundle) continue;
      if (mode != Kind::Document) {
        return Err(error_at(entry_span(entry.style()), "page configuration is not allowed inside of containers"));
      }
      switch (TargetElem::get_target(outer)) {
        case Target::Paged:
          state.outside = true;
          page_break = true;
          break;
        case Target::Html:
          state.engine->sink.warn(
              CompilerDiagnostic::warning_at(entry_span(entry.style()), SharedString("page set rule was ignored during HTML export")));
          break;
        case Target::Bundle: break;
      }
    }
  }
  return page_break;
}

// Closes the groups that each element of the styles interrupts, once per run of entries of one
// element.
SourceResult<void> interrupt_by_entries(RealizeState& state, const Styles& local) {
  const ContentVtable* last = nullptr;
  for (const HashedStyle& entry : local.entries()) {
    const ContentVtable* element = entry_element(entry.style());
    if (!element || element == last) continue;
    last = element;
    RUNEL_TRY(interrupt_groups(state, *element));
  }
  return {};
}

// The styles up to and including the last page entry: exactly what the break before the content
// carries.
const Styles& page_styles(RealizeState& state, const Styles& local) {
  auto entries = local.entries();
  size_t end = entries.size();
  while (end > 0 && entry_element(entries[end - 1].style()) != &PageElem::vtable()) end--;
  if (end == entries.size()) return local;
  Styles cut;
  for (size_t i = 0; i < end; i++) cut.push(entries[i].style());
  return state.arenas.styles.store(std::move(cut));
}

SourceResult<void> realize_styled_impl(RealizeState& state, const Content& content, const Styles* borrowed,
                                       std::optional<Styles> owned, StyleChain outer) {
  const Styles& given = borrowed ? *borrowed : *owned;
  if (given.empty()) return realize_content(state, content, outer);

  bool page_break = RUNEL_TRY(check_entries(state, given, outer));
  if (state.outside) {
    // Page layout may lift such styles to the page.
    owned = Styles(given).outside();
    borrowed = nullptr;
  }

  // What the pairs point at must outlive this frame.
  const StyleChain& base = *state.arenas.bump.copy(outer);
  const Styles& local = borrowed ? *borrowed : state.arenas.styles.store(std::move(*owned));
  StyleChain inner = base.chain(local);
  note_link(state, local);

  if (page_break) {
    const Styles& page = page_styles(state, local);
    note_link(state, page);
    StyleChain with_page = base.chain(page);
    RUNEL_TRY(realize_content(state, PagebreakElem::shared_weak(), with_page));
  }
  RUNEL_TRY(interrupt_by_entries(state, local));
  RUNEL_TRY(realize_content(state, content, inner));
  RUNEL_TRY(interrupt_by_entries(state, local));
  if (page_break) RUNEL_TRY(realize_content(state, PagebreakElem::shared_boundary(), base));
  return {};
}

}  // namespace

SourceResult<void> realize_styled(RealizeState& state, const Content& content, const Styles& local, StyleChain outer) {
  return realize_styled_impl(state, content, &local, std::nullopt, outer);
}

SourceResult<void> realize_styled_owned(RealizeState& state, const Content& content, Styles local, StyleChain outer) {
  return realize_styled_impl(state, content, nullptr, std::move(local), outer);
}

SourceResult<void> interrupt_groups(RealizeState& state, const ContentVtable& element) {
  for (size_t closings = 0;;) {
    bool interrupted = false;
    for (size_t i = 0; i < state.open; i++) {
      if (state.groups[i].rule->interrupt(element)) interrupted = true;
    }
    if (!interrupted) return {};
    if (inline_fragment_test(state)) {
      state.groups[0].interrupted = true;
      return {};
    }
    RUNEL_TRY(close_innermost_group(state));
    if (++closings >= kMaxGroupClosings) return Err(grouping_depth_exceeded(Span::detached()));
  }
}

}  // namespace runel::realization

#include "runel/library/engine/linked_routines.h"

#include <string>

#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/string_span.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

// The entries of what a program does not link. They fail like any internal error, with the place
// of the call where there is one, so that a test reaching them reads which package it lacks.
SourceResult<Value> unlinked_eval_string(const World*, const Library&, Sink&, const Introspector*, const Context&,
                                         std::string_view, const StringSpan& span, SyntaxMode, const Scope&) {
  Span at = span.plain() != nullptr ? *span.plain() : Span::detached();
  return Err(diag::internal_error("string evaluation is not linked into this program").into_diagnostics(at));
}

SourceResult<Value> unlinked_eval_closure(const Func&, const ClosureRecord&, const Routines&, const World*,
                                          const Library*, const Introspector*, const TraceTarget*, Sink&,
                                          const Route&, Context&, Args args) {
  return Err(diag::internal_error("closure calls are not linked into this program").into_diagnostics(args.span()));
}

SourceResult<RealizedPairs> unlinked_realize(RealizeMode, Engine&, SplitLocator&, RealizeArenas&,
                                             const Content& content, StyleChain) {
  return Err(diag::internal_error("realization is not linked into this program").into_diagnostics(content.span()));
}

SourceResult<Frame> unlinked_layout_frame(Engine&, const Content& content, const Locator&, StyleChain, Size,
                                          Axes<bool>) {
  return Err(diag::internal_error("layout is not linked into this program").into_diagnostics(content.span()));
}

// The HTML target's messages, which programs have shown since before the table was linked in parts.
HintedResult<Module> unlinked_html_module() { return Err(diag::internal_error("the html module is not available")); }

// Without the HTML target no element is a MathML element.
Routines::MathmlBody unlinked_html_mathml_body(const Content&, StyleChain) { return {}; }

// Without the HTML target there is no span to fill: highlighted raw text stays uncoloured there.
Content unlinked_html_span_filled(Content content, const Color&) { return content; }

template <class Entry>
void take_entry(Entry& slot, Entry entry, const char* name) {
  if (entry == nullptr) return;
  if (slot != nullptr) fatal(std::string("internal error: two parts of the routine table set ") + name);
  slot = entry;
}

}  // namespace

// A new entry must be taken and filled below as well.
static_assert(sizeof(Routines) == 8 * sizeof(void*));

Routines link_routines(std::initializer_list<const Routines*> parts) {
  Routines table;
  for (const Routines* part : parts) {
    take_entry(table.rules, part->rules, "rules");
    take_entry(table.eval_string, part->eval_string, "eval_string");
    take_entry(table.eval_closure, part->eval_closure, "eval_closure");
    take_entry(table.realize, part->realize, "realize");
    take_entry(table.layout_frame, part->layout_frame, "layout_frame");
    take_entry(table.html_module, part->html_module, "html_module");
    take_entry(table.html_mathml_body, part->html_mathml_body, "html_mathml_body");
    take_entry(table.html_span_filled, part->html_span_filled, "html_span_filled");
  }
  if (table.rules == nullptr) {
    // Never freed, like the tables that hold it.
    static const NativeRuleMap* const kLibraryRules = new NativeRuleMap(NativeRuleMap::new_());
    table.rules = kLibraryRules;
  }
  if (table.eval_string == nullptr) table.eval_string = unlinked_eval_string;
  if (table.eval_closure == nullptr) table.eval_closure = unlinked_eval_closure;
  if (table.realize == nullptr) table.realize = unlinked_realize;
  if (table.layout_frame == nullptr) table.layout_frame = unlinked_layout_frame;
  if (table.html_module == nullptr) table.html_module = unlinked_html_module;
  if (table.html_mathml_body == nullptr) table.html_mathml_body = unlinked_html_mathml_body;
  if (table.html_span_filled == nullptr) table.html_span_filled = unlinked_html_span_filled;
  check_complete(table);
  return table;
}

}  // namespace runel

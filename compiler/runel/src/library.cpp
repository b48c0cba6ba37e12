#include "runel/compiler/library.h"

#include <mutex>

#include "runel/eval/eval.h"
#include "runel/layout/flow.h"
#include "runel/layout/rules.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/library_builder.h"
#include "runel/realize/realize.h"

namespace runel {

namespace {

NativeRuleMap new_native_rules() {
  NativeRuleMap map = NativeRuleMap::new_();
  rules::register_(map);
  // TODO: the HTML target's rules register here once it exists.
  return map;
}

HintedResult<Module> unbuilt_html_module() {
  return Err(diag::internal_error("the html module is not available"));
}

SourceResult<Content> unbuilt_html_content(Engine&, const Content& content, StyleChain) {
  return Err(diag::internal_error("the html target is not available").into_diagnostics(content.span()));
}

Routines* g_routines = nullptr;
std::once_flag g_routines_once;

}  // namespace

const Routines& routines() {
  std::call_once(g_routines_once, [] {
    auto* table = new Routines(eval_routines());
    table->rules = new NativeRuleMap(new_native_rules());
    table->realize = realize;
    table->layout_frame = flow::layout_frame_routine;
    table->html_module = unbuilt_html_module;
    table->html_mathml_body = unbuilt_html_content;
    table->html_span_filled = unbuilt_html_content;
    g_routines = table;
  });
  return *g_routines;
}

Library default_library() { return LibraryBuilder::from_routines(routines()).build(); }

}  // namespace runel

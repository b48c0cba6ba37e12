/*
 * Supplies one process-wide routine table whose functions all run into the same fatal call. Each
 * stub repeats the exact signature of its slot, so a changed slot type fails to compile here. Only
 * the rule map holds real data.
 */
#include "stub_routines.h"

#include "runel/library/engine/realize_mode.h"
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

namespace runel::test_support {

namespace {

// Being noreturn lets the stubs below end without a return statement, although they promise values
// such as a Frame or a Module that could not be made up here.
[[noreturn]] void stub_entry_called() {
  fatal("internal error: the library tests have no evaluator, realization or layout");
}

SourceResult<Value> unlinked_eval_string(const World*, const Library&, Sink&, const Introspector*, const Context&,
                                         std::string_view, const StringSpan&, SyntaxMode, const Scope&) {
  stub_entry_called();
}
SourceResult<Value> unlinked_eval_closure(const Func&, const ClosureRecord&, const Routines&, const World*,
                                          const Library*, const Introspector*, const TraceTarget*, Sink&,
                                          const Route&, Context&, Args) {
  stub_entry_called();
}
SourceResult<RealizedPairs> unlinked_realize(RealizeMode, Engine&, SplitLocator&, RealizeArenas&, const Content&,
                                             StyleChain) {
  stub_entry_called();
}
SourceResult<Frame> unlinked_layout_frame(Engine&, const Content&, const Locator&, StyleChain, Size, Axes<bool>) {
  stub_entry_called();
}
HintedResult<Module> unlinked_html_module() { stub_entry_called(); }
Routines::MathmlBody unlinked_html_content(const Content&, StyleChain) { stub_entry_called(); }
Content unlinked_html_span_filled(Content, const Color&) { stub_entry_called(); }

}  // namespace

const Routines& stub_routines() {
  // Allocated on the first call and never deleted, so the pointer in the table stays valid until
  // the process ends, even while other statics are destroyed. It has to come before kTable, which
  // copies the pointer when it is initialized.
  static const NativeRuleMap* const kRules = new NativeRuleMap(NativeRuleMap::new_());
  // Designated initializers must follow the member order of Routines, so a new entry goes at its
  // declared position.
  static const Routines kTable{
      .rules = kRules,
      .eval_string = unlinked_eval_string,
      .eval_closure = unlinked_eval_closure,
      .realize = unlinked_realize,
      .layout_frame = unlinked_layout_frame,
      .html_module = unlinked_html_module,
      .html_mathml_body = unlinked_html_content,
      .html_span_filled = unlinked_html_span_filled,
  };
  return kTable;
}

}  // namespace runel::test_support

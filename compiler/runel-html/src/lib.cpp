/*
 * Connects the HTML target to the library. `html_routines` hands out a table of three entries,
 * which build the `html` module, look up the body of a MathML element and wrap content in a
 * coloured span. The module is assembled from two element definitions and the typed functions; the
 * other two entries work on content directly and need no module.
 */
#include "runel/html/html.h"

#include "runel/html/typed.h"
#include "runel/library/foundations/native_func.h"

#include "dom.h"
#include "rules/names.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/html/css.h"
#include "runel/library/visualize/color.h"

namespace runel::html {

namespace {

// Gives `module`, which cannot fail, the result type used for the table entry.
HintedResult<Module> module_entry() { return module(); }

// The MathML elements the conversion makes; their bodies are math again.
bool is_mathml_tag(HtmlTag tag) {
  // Tags are compared by interned id. The ids are case labels, so they must be compile-time
  // constants, and listing a name twice does not compile.
  switch (tag.id()) {
#define RUNEL_MATHML_TAG(name) case PicoStr::constant(name).raw():
    RUNEL_MATHML_TAG("math") RUNEL_MATHML_TAG("mi") RUNEL_MATHML_TAG("mn") RUNEL_MATHML_TAG("mo")
    RUNEL_MATHML_TAG("ms") RUNEL_MATHML_TAG("mtext") RUNEL_MATHML_TAG("mspace") RUNEL_MATHML_TAG("mrow")
    RUNEL_MATHML_TAG("mfrac") RUNEL_MATHML_TAG("msqrt") RUNEL_MATHML_TAG("mroot") RUNEL_MATHML_TAG("mstyle")
    RUNEL_MATHML_TAG("merror") RUNEL_MATHML_TAG("mpadded") RUNEL_MATHML_TAG("mphantom") RUNEL_MATHML_TAG("msub")
    RUNEL_MATHML_TAG("msup") RUNEL_MATHML_TAG("msubsup") RUNEL_MATHML_TAG("munder") RUNEL_MATHML_TAG("mover")
    RUNEL_MATHML_TAG("munderover") RUNEL_MATHML_TAG("mmultiscripts") RUNEL_MATHML_TAG("mprescripts")
    RUNEL_MATHML_TAG("mtable") RUNEL_MATHML_TAG("mtr") RUNEL_MATHML_TAG("mtd") RUNEL_MATHML_TAG("maction")
    RUNEL_MATHML_TAG("semantics") RUNEL_MATHML_TAG("annotation") RUNEL_MATHML_TAG("annotation-xml")
#undef RUNEL_MATHML_TAG
    return true;
  }
  return false;
}

// The flag says whether the content is a MathML element at all; the pointer is null when such an
// element has no body. The pointer refers into `content` or the style chain and owns nothing.
Routines::MathmlBody mathml_body(const Content& content, StyleChain styles) {
  if (!content.is<HtmlElem>()) return {};
  const HtmlElem& elem = unpack<HtmlElem>(content);
  if (!is_mathml_tag(elem.tag)) return {};
  // The body is a nested optional. A set outer level with an empty inner one is an explicit "no
  // body" and returns null without consulting the styles; only an unset outer level falls through
  // to them.
  if (elem.body) return {true, elem.body->has_value() ? &**elem.body : nullptr};
  // The body the styles give lives in the chain, which outlives the caller's use of it.
  const std::optional<Content>* styled = styles.find_value<std::optional<Content>>(HtmlElem::vtable(), HtmlElem::kBodyField);
  return {true, styled && styled->has_value() ? &**styled : nullptr};
}

Content span_filled(Content content, const Color& color) {
  // Read before `content` is moved into the element, so that the new span element can carry the
  // same source position.
  Span span = content.span();
  HtmlElem elem = HtmlElem::new_(names::kSpan).with_body(std::move(content));
  std::string text;
  ToCss::emit(color, text);
  with_css(elem, "color", SharedString(text));
  return pack(std::move(elem)).spanned(span);
}

}  // namespace

Module module() {
  Scope scope = Scope::deduplicating();
  // The first category value that no other library module takes.
  scope.set_category(static_cast<DefinitionCategory>(10));
  define_element(scope, HtmlElem::vtable());
  define_element(scope, FrameElem::vtable());
  // The scope receives references to the shared records, which are never freed.
  for (const NativeFuncData* func : typed_funcs()) scope.define_func_with_data(*func);
  scope.clear_category();
  return Module::new_(SharedString("html"), std::move(scope));
}

const Routines& html_routines() {
  // Built on the first call, under the language's guarantee that concurrent callers wait for it.
  // Designated initializers must follow the member order of `Routines`.
  static const Routines routines{
      .html_module = module_entry,
      .html_mathml_body = mathml_body,
      .html_span_filled = span_filled,
  };
  return routines;
}

}  // namespace runel::html

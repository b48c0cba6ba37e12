/*
 * Hashes, prints, casts and applies show rules, whose transformation is content, a function or a
 * set of styles. Applying a recipe turns matched content into its replacement: content is
 * substituted, styles are wrapped around the match, and a function is called with the match and
 * its result displayed. Whichever path is taken, the result gets the recipe's span.
 */
#include "runel/library/foundations/recipe.h"

#include "runel/library/engine/engine.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/value_debug.h"

namespace runel {

void Transformation::hash(StableHasher& h) const {
  // The index separates the alternatives before their own hashes are added.
  h.write_usize(m_v.index());
  if (const Content* content = this->content()) {
    content->hash(h);
  } else if (const Func* func = this->func()) {
    func->hash(h);
    // apply gives this span to the call's arguments, so functions that differ only in span must
    // hash apart.
    h.write_u64(func->span().raw());
  } else {
    styles()->hash(h);
  }
}

std::string Transformation::debug() const {
  if (const Content* content = this->content()) return debug_text(Value(*content));
  if (const Func* func = this->func()) return debug_text(Value(*func));
  return "Styles " + styles()->debug();
}

CastInfo Reflect<Transformation>::input() { return Reflect<Content>::input() + Reflect<Func>::input(); }

bool Reflect<Transformation>::castable(const Value& v) {
  return Reflect<Content>::castable(v) || Reflect<Func>::castable(v);
}

HintedResult<Transformation> FromValue<Transformation>::from_value(Value v) {
  // Symbols show as content; only functions and types are called.
  if (Reflect<Content>::castable(v)) return Transformation(RUNEL_TRY(FromValue<Content>::from_value(std::move(v))));
  // Styles have no cast from a value, so anything else is an error naming content and functions.
  if (Reflect<Func>::castable(v)) return Transformation(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  return Err(Reflect<Transformation>::input().error(v));
}

void Recipe::hash(StableHasher& h) const {
  h.write_usize(m_selector ? 1 : 0);
  if (m_selector) m_selector->hash(h);
  m_transformation.hash(h);
  h.write_u64(m_span.raw());
  h.write_u8(m_outside ? 1 : 0);
}

std::string Recipe::debug() const {
  std::string out = "Show(";
  if (m_selector) out += m_selector->debug() + ", ";
  out += m_transformation.debug();
  out += ")";
  return out;
}

SourceResult<Content> Recipe::apply(Engine& engine, Context& context, Content content) const {
  Content result;
  if (const Content* replacement = m_transformation.content()) {
    result = *replacement;
  } else if (const Styles* styles = m_transformation.styles()) {
    result = std::move(content).styled_with_map(*styles);
  } else {
    const Func& func = *m_transformation.func();
    // Span and element are read now because the content is moved into the arguments below, yet the
    // trace still needs them.
    Span matched = content.span();
    Element element = content.elem();
    Args args(func.span());
    args.insert(0, func.span(), Value(std::move(content)));
    SourceResult<Value> called = func.call_impl(engine, context, std::move(args));
    // An error from outside the matched content's own text is reported with the show rule that led
    // there.
    if (m_selector) {
      // A recipe without a selector adds no trace point.
      TracePoint point{TracePoint::Kind::Show, SharedString(element.name())};
      called = add_trace(std::move(called), engine.world, point, matched);
    }
    result = display(RUNEL_TRY(std::move(called)));
  }
  return std::move(result).spanned(m_span);
}

}  // namespace runel

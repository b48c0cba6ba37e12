// The generic HTML element's hand-written members: its equality (the tag, attributes and body
// only), the role that lives in the styles, and the builders the rules use.
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/html/html.gen.h"

namespace runel {

bool HtmlElem::eq(const Content& a, const Content& b) {
  const HtmlElem& x = unpack<HtmlElem>(a);
  const HtmlElem& y = unpack<HtmlElem>(b);
  return x.tag == y.tag && x.attrs == y.attrs && x.body == y.body;
}

Style HtmlElem::set_role(SharedString role) { return Property::make(vtable(), kRoleField, std::move(role)); }

HtmlElem HtmlElem::new_(HtmlTag tag) {
  return HtmlElem{tag, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

HtmlElem& HtmlElem::with_attr(HtmlAttr attr, SharedString value) & {
  if (!attrs) attrs = HtmlAttrs();
  attrs->push(attr, std::move(value));
  return *this;
}

HtmlElem&& HtmlElem::with_attr(HtmlAttr attr, SharedString value) && {
  return std::move(with_attr(attr, std::move(value)));
}

HtmlElem& HtmlElem::with_body(std::optional<Content> new_body) & {
  body = std::move(new_body);
  return *this;
}

HtmlElem&& HtmlElem::with_body(std::optional<Content> new_body) && { return std::move(with_body(std::move(new_body))); }

}  // namespace runel

/*
 * Defines the element that pairs content with a list of styles, and the `Content` methods that
 * attach styles. Styling content that is already such an element extends its list instead of
 * wrapping it again, so repeated styling through these methods adds no further layers. The vtable
 * links the element to the generic content code through its field accessors, its constructor and
 * functions instantiated for its type.
 */
#include "runel/library/foundations/styled.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/recipe.h"

namespace runel {

// Named after the file: a batched build may join it with sequence.cpp, whose helpers share names.
namespace styled_fields {
namespace {

// The accessors below take any `Content` but unpack it as this element, so they must be called
// only on content of this type.
const StyledElem& styled_of(const Content& content) { return unpack<StyledElem>(content); }

// Both fields are required, so they count as set on every instance, no style chain supplies a
// value for them and there is nothing to materialize.
bool always_set(const Content&) { return true; }
std::optional<Value> no_value_from_styles(StyleChain) { return std::nullopt; }
void nothing_to_materialize(Content&, StyleChain) {}

CastInfo child_input() { return CastInfo::type(types::content); }
std::optional<Value> child_value(const Content& content) { return Value(styled_of(content).child); }
std::optional<Value> child_with_styles(const Content& content, StyleChain) { return child_value(content); }
bool child_eq(const Content& a, const Content& b) { return styled_of(a).child == styled_of(b).child; }

CastInfo styles_input() { return CastInfo::type(types::styles); }
std::optional<Value> styles_value(const Content& content) { return Value(styled_of(content).styles); }
std::optional<Value> styles_with_styles(const Content& content, StyleChain) { return styles_value(content); }
bool styles_eq(const Content& a, const Content& b) { return styled_of(a).styles == styled_of(b).styles; }

// The entries follow the order in which `construct` takes the positional arguments. The getters
// that receive a style chain ignore it and return the stored value.
const FieldVtable kFields[] = {
    {
        .name = "child",
        .docs = "The content.",
        .source_path = "foundations/styles",
        .qualified_name = "StyledElem::child",
        .positional = true,
        .required = true,
        .input = child_input,
        .is_set = always_set,
        .get = child_value,
        .get_with_styles = child_with_styles,
        .get_from_styles = no_value_from_styles,
        .materialize = nothing_to_materialize,
        .eq = child_eq,
    },
    {
        .name = "styles",
        .docs = "The styles.",
        .source_path = "foundations/styles",
        .qualified_name = "StyledElem::styles",
        .positional = true,
        .required = true,
        .input = styles_input,
        .is_set = always_set,
        .get = styles_value,
        .get_with_styles = styles_with_styles,
        .get_from_styles = no_value_from_styles,
        .materialize = nothing_to_materialize,
        .eq = styles_eq,
    },
};

// Each call takes the next positional argument, so the child must be read before the styles.
// Unlike `styled_with_map`, this wraps in every case, even when the child is already styled or the
// styles are empty.
SourceResult<Content> construct(Engine&, Args& args) {
  Content child = RUNEL_TRY(args.expect_positional<Content>("child"));
  Styles styles = RUNEL_TRY(args.expect_positional<Styles>("styles"));
  return pack(StyledElem{std::move(child), std::move(styles)});
}

// Lists never compare equal, so the children alone decide.
bool styled_eq(const Content& a, const Content& b) { return child_eq(a, b); }

// The `elem_entries` functions learn the element's type from their template argument alone, so
// each one must name the type that `styled_of` unpacks.
const ContentVtable kVtable{
    .name = "styled",
    .title = "Styled",
    .docs = "Content alongside styles.",
    .source_path = "foundations/styles",
    .type_name = "StyledElem",
    .keywords = {},
    .fields = kFields,
    .construct = construct,
    .set = set_nothing,
    .drop = elem_entries::drop<StyledElem>,
    .clone = elem_entries::clone<StyledElem>,
    .hash = elem_entries::hash<StyledElem>,
    .debug = elem_entries::debug<StyledElem>,
    .eq = styled_eq,
    .repr = repr_styled,
};

}  // namespace
}  // namespace styled_fields

const ContentVtable& StyledElem::vtable() { return styled_fields::kVtable; }

// Returns no styles and leaves the arguments untouched; the styled element has only required
// fields, so a set rule has nothing to change.
SourceResult<Styles> set_nothing(Engine&, Args&) { return Styles(); }

// The order is part of the result: feeding the styles first would give other hash values.
void StyledElem::hash(StableHasher& h) const {
  child.hash(h);
  styles.hash(h);
}

// Puts each style on a line of its own after a "#", in list order, and then the child without a
// closing line break.
std::string StyledElem::debug() const {
  std::string out;
  for (const HashedStyle& entry : styles.entries()) out += "#" + entry.style().debug() + "\n";
  out += child.debug();
  return out;
}

// Consumes the content. With no styles to add it is handed back as it is, which avoids a wrapper
// without effect.
Content Content::styled_with_map(Styles styles) && {
  if (styles.empty()) return std::move(*this);
  if (is<StyledElem>()) {
    // The type test just passed, so the conversion yields a value and can be dereferenced. The
    // test must come before the move, which leaves `*this` without its content.
    Packed<StyledElem> styled = *Packed<StyledElem>::from(std::move(*this));
    styled.get_mut().styles.apply(std::move(styles));
    return std::move(styled).into_content();
  }
  return pack(StyledElem{std::move(*this), std::move(styles)});
}

// The content is moved out and replaced by the result, so the object is usable again afterwards.
void Content::style_in_place(Styles styles) { *this = std::move(*this).styled_with_map(std::move(styles)); }

// Works like `styled_with_map` for a single style, where the list cannot be empty and needs no
// test.
Content Content::styled_with_property(Style style) && {
  if (is<StyledElem>()) {
    Packed<StyledElem> styled = *Packed<StyledElem>::from(std::move(*this));
    styled.get_mut().styles.apply_one(std::move(style));
    return std::move(styled).into_content();
  }
  return pack(StyledElem{std::move(*this), Styles::from(std::move(style))});
}

SourceResult<Content> Content::styled_with_recipe(Engine& engine, Context& context, Recipe recipe) && {
  // A recipe without a selector has nothing to be matched against later, so it runs on this
  // content at once and can fail here. One with a selector is only stored as a style, which leaves
  // the engine and context unused.
  if (!recipe.selector()) return recipe.apply(engine, context, std::move(*this));
  return std::move(*this).styled_with_property(Style(std::move(recipe)));
}

}  // namespace runel

/*
 * Settles what a figure is, how it is numbered, and what its caption, references and outline
 * entries show. `FigureElem::synthesize` works out the kind, supplement and counter and copies
 * them into the caption together with the figure's location, so that `FigureCaption::realize` can
 * build its text without the figure. The reference and outline methods read the element with an
 * empty style chain, so they depend on what is stored in it and do not see the set rules around
 * it. Two body searches share `find_first`: one infers the kind, the other finds the element
 * handed to a supplement function.
 */
#include "runel/library/model/figure.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/text/lang.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/introspection/counter.h"
#include "runel/utils/debug_str.h"

namespace runel {

void FigureKind::hash(StableHasher& h) const {
  // The index of the variant goes in first, so the image element and a kind named "image" by a
  // string hash differently.
  h.write_usize(m_repr.index());
  if (const Element* element = as_elem()) {
    h.write_str(element->name());
    return;
  }
  stable_hash(h, *as_name());
}

std::string FigureKind::debug() const {
  if (const Element* element = as_elem()) return "Elem(" + std::string(element->name()) + ")";
  return "Name(" + debug_str(as_name()->view()) + ")";
}

CastInfo Reflect<FigureKind>::input() { return Reflect<Func>::input() + Reflect<Str>::input(); }

HintedResult<FigureKind> FromValue<FigureKind>::from_value(Value v) {
  // A symbol is a string here: a kind named by text is the common case, and no symbol holds an
  // element function.
  if (v.kind() == ValueKind::Func || v.kind() == ValueKind::Type) {
    Func func = RUNEL_TRY(FromValue<Func>::from_value(std::move(v)));
    std::optional<Element> element = func.element();
    // A function that does not stand for an element is refused with a message of its own and is
    // not tried as a string.
    if (!element) return Err(HintedString::new_("expected element"));
    return FigureKind::elem(*element);
  }
  if (Reflect<Str>::castable(v)) return FigureKind::name(RUNEL_TRY(FromValue<Str>::from_value(std::move(v))));
  return Err(Reflect<FigureKind>::input().error(v));
}

Value IntoValue<FigureKind>::into_value(FigureKind v) {
  if (const Element* element = v.as_elem()) return Value(Func::from(*element));
  return Value(*v.as_name());
}

HintedResult<Packed<FigureCaption>> FromValue<Packed<FigureCaption>>::from_value(Value v) {
  Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
  if (std::optional<Packed<FigureCaption>> caption = Packed<FigureCaption>::from(content)) return std::move(*caption);
  // Read before the content is moved into the new caption, which takes over its span. Content that
  // is already a caption has been returned above unchanged.
  Span span = content.span();
  FigureCaption fresh;
  fresh.body = std::move(content);
  Content caption = pack(std::move(fresh)).spanned(span);
  return std::move(*Packed<FigureCaption>::from(std::move(caption)));
}

namespace {

bool is_empty_sequence(const Content& content) {
  // Matches a sequence without children. A text element with an empty string does not count as
  // empty here.
  return content.is<SequenceElem>() && unpack<SequenceElem>(content).children.empty();
}

// The separator of the text language; the region plays no part.
Content language_separator(StyleChain styles) {
  // Held here: `as_str` views into it.
  const auto language = TextElem::get_lang(styles);
  std::string_view lang = language.as_str();
  // The French separator joins the full stop and the dash with a no-break space, so no line can
  // break between them. Languages not listed get a colon and a space.
  std::string_view text = lang == "zh"   ? "\u2003"
                          : lang == "fr" ? ".\u00a0\u2013 "
                          : lang == "ru" ? ". "
                                         : ": ";
  return TextElem::packed(SharedString(text));
}

Content styles_separator(StyleChain styles) {
  Smart<Content> given = FigureCaption::get_separator(styles);
  return given.is_custom() ? given.custom_value() : language_separator(styles);
}

// Appends the contents that `value` holds, directly or in arrays and dictionaries, in order.
void collect_contents(const Value& value, std::vector<Content>& out) {
  std::vector<const Value*> pending = {&value};
  while (!pending.empty()) {
    const Value* v = pending.back();
    pending.pop_back();
    switch (v->kind()) {
      // Content is added whole and its own fields are not opened here; `find_first` does that when
      // it reaches the content.
      case ValueKind::Content: out.push_back(v->as<Content>()); break;
      case ValueKind::Array: {
        const Array& items = v->as<Array>();
        // The next value is taken from the back, so items go on last to first: for an array of a
        // and b, b is pushed before a, and a is read first.
        for (size_t i = items.size(); i-- > 0;) pending.push_back(items.begin() + i);
        break;
      }
      case ValueKind::Dict: {
        // Dictionary entries are pushed in order and then just their stretch is reversed. Values
        // below `mark` are siblings still waiting and must keep their places.
        size_t mark = pending.size();
        for (const auto& entry : v->as<Dict>()) pending.push_back(&entry.second);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
        break;
      }
      default: break;
    }
  }
}

// The first content, the body itself first, then its fields in order, depth first, that passes
// `accept`. An explicit stack: bodies nest as deep as documents do.
template <class F>
std::optional<Content> find_first(const Content& body, F accept) {
  // The stack owns handles to the contents instead of pointing at them, since the field values
  // they are read from last no longer than one pass of the loop.
  std::vector<Content> stack = {body};
  std::vector<Content> children;
  while (!stack.empty()) {
    Content content = std::move(stack.back());
    stack.pop_back();
    if (accept(content)) return content;
    children.clear();
    for (const FieldVtable& field : content.vtable().fields) {
      if (field.get == nullptr) continue;
      if (std::optional<Value> value = field.get(content)) collect_contents(*value, children);
    }
    // Pushed last to first, so the first child is popped next and its descendants are searched
    // before its siblings.
    for (size_t i = children.size(); i-- > 0;) stack.push_back(std::move(children[i]));
  }
  return std::nullopt;
}

FigureKind infer_kind(const Content& body) {
  // The first content in document order that can be a figure body decides the kind. A body without
  // one counts as an image, so the kind is never left open.
  std::optional<Content> found =
      find_first(body, [](const Content& c) { return c.elem().can(Capability::FigureBody); });
  return FigureKind::elem(found ? found->elem() : Element(ImageElem::vtable()));
}

}  // namespace

Content FigureCaption::resolved_separator(StyleChain styles) const {
  // The caption's own separator comes first, unless it is absent or auto; then comes the one from
  // the styles, and then the default of the language.
  if (separator && separator->is_custom()) return separator->custom_value();
  return styles_separator(styles);
}

Content FigureElem::resolve_separator(StyleChain styles) const {
  std::optional<Packed<FigureCaption>> own = caption_with(styles);
  if (own) return (*own)->resolved_separator(styles);
  return styles_separator(styles);
}

SourceResult<void> FigureCaption::synthesize(Content& elem, Engine&, StyleChain styles) {
  // Resolved before the element is opened for writing. The result is stored as a custom value, so
  // resolving it again later gives the same separator whatever the styles are then.
  Content separator = unpack<FigureCaption>(elem).resolved_separator(styles);
  unpack_mut<FigureCaption>(elem).separator = Smart<Content>::custom(std::move(separator));
  return {};
}

SourceResult<Content> FigureCaption::realize(const Content& elem, Engine& engine, StyleChain styles) {
  const FigureCaption& caption = unpack<FigureCaption>(elem);
  Content realized = caption.body;
  // These fields are optional twice over: the outer level tells whether the field was filled in,
  // the inner one whether its value is none. Both levels must hold a value below.
  const std::optional<Content>* supplement = caption.supplement ? &*caption.supplement : nullptr;
  const std::optional<Numbering>* numbering = caption.numbering ? &*caption.numbering : nullptr;
  const std::optional<Counter>* counter = caption.counter ? &*caption.counter : nullptr;
  // The prefix needs supplement, numbering, counter and location together. With "Figure", 3, ": "
  // and "A cat" the caption reads "Figure 3: A cat"; if one of them is missing it reads "A cat".
  if (supplement && *supplement && numbering && *numbering && counter && *counter && caption.figure_location) {
    Content number = RUNEL_TRY(
        (*counter)->display_at(engine, *caption.figure_location, styles, **numbering, elem.span()));
    Content prefix = **supplement;
    // An empty supplement gets no space after it, so the caption starts directly with the number.
    if (!is_empty_sequence(prefix)) prefix += TextElem::packed(SharedString("\u00a0"));
    realized = prefix + number + caption.resolved_separator(styles) + realized;
  }
  return realized;
}

Styles FigureElem::show_set(const Content&, StyleChain) {
  Styles out;
  out.push(BlockElem::set_breakable(false));
  out.push(AlignElem::set_alignment(Alignment(HAlignment::Center)));
  return out;
}

std::optional<CounterUpdate> FigureElem::count_update(const Content& elem) {
  // A figure without numbering does not step the counter, so it leaves no gap between the numbered
  // figures around it.
  if (!unpack<FigureElem>(elem).numbering_with(StyleChain())) return std::nullopt;
  return CounterUpdate::step(*NonZero<uint64_t>::make(1));
}

SourceResult<void> FigureElem::synthesize(Content& elem, Engine& engine, StyleChain styles) {
  // This reference looks into the element as it was on entry. Opening the element for writing can
  // move it to a new box, so everything read through `figure` comes before that step.
  const FigureElem& figure = unpack<FigureElem>(elem);
  std::optional<Numbering> numbering = figure.numbering_with(styles);

  Smart<FigureKind> given_kind = figure.kind_with(styles);
  FigureKind kind = given_kind.is_custom() ? given_kind.custom_value() : infer_kind(figure.body);

  // Stays unset when the supplement is explicitly none, which is stored as none at the end.
  std::optional<Content> supplement;
  Smart<std::optional<Supplement>> given = figure.supplement_with(styles);
  if (given.is_auto()) {
    const Element* element = kind.as_elem();
    // For an auto supplement the element's name in the text language is used. A kind without such
    // a name, for example one given as a string, is an error if the figure is numbered; otherwise
    // the supplement is empty.
    if (element && element->vtable().local_name) {
      Locale locale = Locale::get_in(styles);
      supplement = TextElem::packed(SharedString(element->vtable().local_name(locale.lang, locale.region)));
    } else if (numbering) {
      return Err(Diagnostics{CompilerDiagnostic::error_at_str(elem.span(), "please specify the figure's supplement")});
    } else {
      supplement = Content::empty();
    }
  } else if (const std::optional<Supplement>& custom = given.custom_value()) {
    // A function sees the element of the kind, not whatever wraps it.
    Content target = figure.body;
    // When the kind is a name, or no element of the kind is found in the body, the function
    // receives the whole body.
    if (const Element* element = kind.as_elem()) {
      Element wanted = *element;
      std::optional<Content> found = find_first(figure.body, [&](const Content& c) { return c.elem() == wanted; });
      if (found) target = std::move(*found);
    }
    Value arg(std::move(target));
    supplement = RUNEL_TRY(custom->resolve(engine, styles, std::span<const Value>(&arg, 1)));
  }

  // The counter covers figures whose kind equals this one, so images and tables are numbered
  // apart: two images and a table get 1, 2 and 1. The filter looks at the kind field, which is why
  // the resolved kind is stored in the figure below.
  FieldFilters filter;
  filter.push(FieldFilter{FigureElem::kKindField, runel::into_value(kind)});
  Counter counter(CounterKey::selector(Selector::elem(FigureElem::vtable(), std::move(filter))));

  std::optional<Packed<FigureCaption>> caption = figure.caption_with(styles);
  if (caption) {
    Content packed = std::move(*caption).into_content();
    RUNEL_TRY(FigureCaption::synthesize(packed, engine, styles));
    FigureCaption& out = unpack_mut<FigureCaption>(packed);
    // Kind, supplement and counter are copied here, not moved, because the figure takes the same
    // values further down.
    out.kind = kind;
    out.supplement = supplement;
    out.numbering = numbering;
    out.counter = std::optional<Counter>(counter);
    // The location is the figure's own, so the caption shows the counter as it stands at the
    // figure, wherever the caption itself is placed.
    out.figure_location = elem.header().location;
    caption = Packed<FigureCaption>::from(std::move(packed));
  }

  Locale locale = Locale::get_in(styles);
  // Copy on write: other handles onto the box keep the unsynthesized figure.
  FigureElem& out = unpack_mut<FigureElem>(elem);
  out.kind = Smart<FigureKind>::custom(std::move(kind));
  out.supplement = Smart<std::optional<Supplement>>::custom(
      supplement ? std::optional<Supplement>(Supplement::content(std::move(*supplement))) : std::nullopt);
  out.counter = std::optional<Counter>(std::move(counter));
  out.caption = std::move(caption);
  out.locale = locale;
  return {};
}

Content FigureElem::ref_supplement(const Content& elem) {
  return stored_supplement(unpack<FigureElem>(elem).supplement_with(StyleChain()));
}

Counter FigureElem::ref_counter(const Content& elem) {
  const FigureElem& figure = unpack<FigureElem>(elem);
  if (figure.counter && *figure.counter) return **figure.counter;
  // Without a stored counter this falls back to one that selects figures of any kind, as its
  // selector has no filter.
  return Counter(CounterKey::selector(Selector::elem(FigureElem::vtable())));
}

std::optional<Numbering> FigureElem::ref_numbering(const Content& elem) {
  return unpack<FigureElem>(elem).numbering_with(StyleChain());
}

// A figure with neither caption nor number has nothing an outline could show.
bool FigureElem::outline_outlined(const Content& elem) {
  const FigureElem& figure = unpack<FigureElem>(elem);
  return figure.outlined_with(StyleChain()) &&
         (figure.caption_with(StyleChain()).has_value() || figure.numbering_with(StyleChain()).has_value());
}

// Fixed at the top level, however deep in the document the figure stands.
uint64_t FigureElem::outline_level(const Content&) { return 1; }

Content FigureElem::outline_prefix(const Content& elem, Content numbers) {
  Content supplement = ref_supplement(elem);
  // The supplement "Figure" and the number 3 give "Figure 3", joined by a no-break space; with an
  // empty supplement the number stands alone.
  if (is_empty_sequence(supplement)) return numbers;
  return supplement + TextElem::packed(SharedString("\u00a0")) + numbers;
}

Content FigureElem::outline_body(const Content& elem) {
  const FigureElem& figure = unpack<FigureElem>(elem);
  std::optional<Packed<FigureCaption>> caption = figure.caption_with(StyleChain());
  // Gives the caption's bare body, since supplement and number belong to the prefix. A numbered
  // figure without a caption can still be outlined, and its body is then empty.
  return caption ? (*caption)->body : Content::empty();
}

}  // namespace runel

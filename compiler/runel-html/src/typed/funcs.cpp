// The typed element functions: their records, parameter lists and calls.
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "../rules/names.h"
#include "runel/html/attr_type.h"
#include "runel/html/tables.h"
#include "runel/html/typed.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/html/html_attrs.h"

namespace runel::html {

namespace {

// The elements that never have content, and the raw-text elements, whose body is a string.
constexpr HtmlTag kVoidTags[] = {
    names::tag("area"),  names::tag("base"), names::tag("br"),   names::tag("col"),    names::tag("embed"),
    names::tag("hr"),    names::tag("img"),  names::tag("input"), names::tag("link"),  names::tag("meta"),
    names::tag("source"), names::tag("track"), names::tag("wbr"),
};
constexpr HtmlTag kTextTags[] = {names::tag("script"), names::tag("style")};

// Decides what body an element takes. Both param_list and call_typed_element switch on it, which
// keeps the declared parameters and the accepted arguments in step.
enum class BodyKind : uint8_t { None, Text, Content };

BodyKind body_kind(HtmlTag tag) {
  for (HtmlTag void_tag : kVoidTags) {
    if (void_tag == tag) return BodyKind::None;
  }
  for (HtmlTag text_tag : kTextTags) {
    if (text_tag == tag) return BodyKind::Text;
  }
  // A tag in neither list takes content, so a new element needs an entry above just when it is
  // void or raw text.
  return BodyKind::Content;
}

// An entry is a bare function pointer, so each row gets its own instances that know it.
template <size_t I>
SourceResult<Value> call_row(Engine&, Context&, Args& args) {
  return call_typed_element(HTML_ELEMENTS[I], args);
}

template <size_t I>
std::vector<NativeParamInfo> params_row() {
  return param_list(HTML_ELEMENTS[I]);
}

struct RowFuncs {
  NativeFuncData::Entry call;
  std::vector<NativeParamInfo> (*params)();
};

// Expands the indices into one pair of pointers per element row at compile time: I = 0 gives
// call_row<0> and params_row<0>, in the order of HTML_ELEMENTS.
template <size_t... I>
constexpr std::array<RowFuncs, sizeof...(I)> row_funcs(std::index_sequence<I...>) {
  return {RowFuncs{&call_row<I>, &params_row<I>}...};
}
constexpr std::array<RowFuncs, HTML_ELEMENT_COUNT> kRowFuncs = row_funcs(std::make_index_sequence<HTML_ELEMENT_COUNT>());

CastInfo returns_content() { return CastInfo::type(types::content); }

constexpr std::string_view kTypedKeywords[] = {"typed-html"};

// The records and their titles; never freed, so a record can stand wherever a static one does.
struct TypedFuncArena {
  // Appending to a deque leaves references to earlier elements valid. In a vector, growth would
  // move the strings, and short ones keep their characters inside the string object.
  std::deque<std::string> titles;
  std::deque<std::unique_ptr<NativeFuncData>> records;
  std::array<const NativeFuncData*, HTML_ELEMENT_COUNT> list;
};

// Appends one title and one record to the arena and returns the record, which lives on the heap
// and stays put as the arena grows.
const NativeFuncData& func_record(TypedFuncArena& arena, size_t row) {
  const ElemInfo& info = HTML_ELEMENTS[row];
  std::string& title = arena.titles.emplace_back(info.name);
  // Raises a first letter from a to z, so "div" becomes "Div"; the name itself stays lowercase.
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return *arena.records.emplace_back(new NativeFuncData{
      .function = kRowFuncs[row].call,
      .name = info.name,
      .title = title,
      .docs = info.docs,
      .keywords = kTypedKeywords,
      .file = "",
      .ident = "",
      .params = Lazy<std::vector<NativeParamInfo>>(kRowFuncs[row].params),
      .returns = Lazy<CastInfo>(returns_content),
  });
}

}  // namespace

std::span<const NativeFuncData* const> typed_funcs() {
  // The static's initializer runs once, on the first call, even if several threads arrive
  // together. Later calls return the same records, in the order of HTML_ELEMENTS.
  static const TypedFuncArena* const kArena = [] {
    auto* arena = new TypedFuncArena();
    for (size_t row = 0; row < HTML_ELEMENT_COUNT; row++) arena->list[row] = &func_record(*arena, row);
    return arena;
  }();
  return kArena->list;
}

// Lists the element's own attributes, then the global ones, then the body if the element takes
// one. Input descriptions come from AttrType, the same type that casts the arguments.
std::vector<NativeParamInfo> param_list(const ElemInfo& info) {
  // Attributes are named only, the body positional only; nothing is required or settable.
  auto param = [](CastInfo input, std::string_view name, std::string_view docs, bool positional) {
    return NativeParamInfo{
        .input = std::move(input),
        .name = name,
        .docs = docs,
        .file = "",
        .key = "",
        .default_ = nullptr,
        .positional = positional,
        .named = !positional,
        .variadic = false,
        .required = false,
        .settable = false,
    };
  };
  std::vector<NativeParamInfo> params;
  ElemAttributes attributes = info.attributes();
  // One extra place for the body.
  params.reserve(attributes.size() + 1);
  for (const AttrEntry& attr : attributes) {
    params.push_back(param(AttrType::convert(attr.kind).input(), attr.name, attr.docs, false));
  }
  switch (body_kind(HtmlTag::constant(info.name))) {
    case BodyKind::None:
      break;
    case BodyKind::Text:
      params.push_back(param(CastInfo::type(types::str), "body", "The text content of the HTML element.", true));
      break;
    case BodyKind::Content:
      params.push_back(param(CastInfo::type(types::content), "body", "The contents of the HTML element.", true));
      break;
  }
  return params;
}

// Takes out of args each item whose name is an attribute of this element and casts it. Positional
// items and unknown names stay behind for later steps.
SourceResult<HtmlAttrs> take_attribute_args(const ElemInfo& info, Args& args) {
  HtmlAttrs attrs;
  Diagnostics errors;
  std::span<runel::Arg> items = args.items_mut().make_mut();
  // Compacts the items that stay to the front, in their order, in one pass.
  size_t kept = 0;
  for (size_t i = 0; i < items.size(); i++) {
    runel::Arg& item = items[i];
    const AttrEntry* attr = item.name ? info.get_attr(item.name->view()) : nullptr;
    if (!attr) {
      // For the items class, a body and id, the body moves from place 1 to place 0 and kept ends
      // at 1. The test avoids moving an item onto itself.
      if (kept != i) items[kept] = std::move(item);
      kept++;
      continue;
    }
    Span span = item.value.span;
    AttrCast cast = AttrType::convert(attr->kind).cast(std::move(item.value.v));
    if (cast.is_err()) {
      for (const CompilerDiagnostic& error : cast.error().into_diagnostics(span)) errors.push(error);
      // A failed item is dropped but the loop goes on, so one call reports the errors of all its
      // attributes.
      continue;
    }
    // No text means that the attribute is left out, as for a flag set to false. An empty text
    // still adds it, as for a flag set to true.
    if (std::optional<SharedString> text = cast.release_value()) attrs.push(HtmlAttr::constant(attr->name), *text);
  }
  // Places from kept onwards hold taken or moved items, so they are cut off before either return.
  args.items_mut().truncate(kept);
  if (!errors.empty()) return Err(std::move(errors));
  return attrs;
}

// Attributes are taken first, then the body from what is left. Arguments that neither step uses
// remain in args.
SourceResult<Value> call_typed_element(const ElemInfo& info, Args& args) {
  HtmlAttrs attrs = RUNEL_TRY(take_attribute_args(info, args));
  HtmlTag tag = HtmlTag::constant(info.name);
  HtmlElem elem = HtmlElem::new_(tag);
  if (!attrs.empty()) elem.attrs = std::move(attrs);
  switch (body_kind(tag)) {
    // A positional argument given to a void element is not consumed here and stays in args.
    case BodyKind::None:
      break;
    case BodyKind::Text: {
      std::optional<Str> text = RUNEL_TRY(args.take_positional<Str>());
      // Text elements take a string, not content, and it is wrapped as a text element to serve as
      // the body. With no argument the body is set to none, as the Content case does with an empty
      // optional.
      if (text) {
        elem.with_body(TextElem::packed(std::move(*text)));
      } else {
        elem.with_body(std::nullopt);
      }
      break;
    }
    case BodyKind::Content:
      elem.with_body(RUNEL_TRY(args.take_positional<Content>()));
      break;
  }
  return Value(pack(std::move(elem)));
}

}  // namespace runel::html

/*
 * Carries document metadata from set rules and element arguments into styles and the
 * `DocumentInfo` record. The populate methods first ask `sets_field` whether the given styles set
 * a field themselves, and then read its value through a style chain, so a default does not replace
 * what an earlier call stored. `DocumentElem::show_set` works in the other direction and turns the
 * element's arguments into styles. The `StrList` conversions take a single string or an array of
 * strings and give back an array.
 */
#include "runel/library/model/document.h"

#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/block.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/model/document_info.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/debug_str.h"

namespace runel {

std::string StrList::debug() const { return debug_of(m_items); }

HintedResult<StrList> FromValue<StrList>::from_value(Value v) {
  // A lone string becomes a list of one, so "a" and an array holding just "a" give equal lists. An
  // empty array gives an empty list, and the first item that is not a string fails the whole
  // conversion.
  if (Reflect<Str>::castable(v)) return StrList({RUNEL_TRY(FromValue<Str>::from_value(std::move(v)))});
  if (v.kind() != ValueKind::Array) return Err(Reflect<StrList>::input().error(v));
  std::vector<Str> items;
  for (const Value& item : v.as<Array>()) items.push_back(RUNEL_TRY(FromValue<Str>::from_value(item)));
  return StrList(std::move(items));
}

Value IntoValue<StrList>::into_value(StrList v) {
  Array array;
  array.reserve(v.items().size());
  for (const Str& item : v.items()) array.push(Value(item));
  return Value(std::move(array));
}

namespace {

bool sets_field(const Styles& styles, const ContentVtable& element, uint8_t field) {
  for (const HashedStyle& entry : styles.entries()) {
    // Entries that are not properties give null and are passed over. Elements are told apart by
    // the address of their vtable, not by name.
    const Property* property = entry.style().property();
    if (property && property->element == &element && property->field == field) return true;
  }
  return false;
}

std::optional<Str> plain_text_of(const std::optional<Content>& content) {
  if (!content) return std::nullopt;
  return plain_text(*content);
}

}  // namespace

void DocumentInfo::populate(const Styles& styles) {
  const ContentVtable& doc = DocumentElem::vtable();
  StyleChain chain(styles);
  // Setting the title to none still counts as setting it, so it clears a title stored earlier.
  // Fields that these styles do not mention keep their old value.
  if (sets_field(styles, doc, DocumentElem::kTitleField)) title = plain_text_of(DocumentElem::get_title(chain));
  if (sets_field(styles, doc, DocumentElem::kAuthorField)) author = DocumentElem::get_author(chain).items();
  if (sets_field(styles, doc, DocumentElem::kDescriptionField)) {
    description = plain_text_of(DocumentElem::get_description(chain));
  }
  if (sets_field(styles, doc, DocumentElem::kKeywordsField)) keywords = DocumentElem::get_keywords(chain).items();
  if (sets_field(styles, doc, DocumentElem::kDateField)) date = DocumentElem::get_date(chain);
}

bool DocumentInfo::sets_locale(const Styles& styles) {
  const ContentVtable& text = TextElem::vtable();
  return sets_field(styles, text, TextElem::kLangField) || sets_field(styles, text, TextElem::kRegionField);
}

void DocumentInfo::populate_locale(const Styles& styles) {
  // The first locale found stays: once it is set, later styles are ignored, whereas in `populate`
  // a later call replaces earlier values.
  if (locale.is_custom()) return;
  const ContentVtable& text = TextElem::vtable();
  bool lang = sets_field(styles, text, TextElem::kLangField);
  bool region = sets_field(styles, text, TextElem::kRegionField);
  if (!lang && !region) return;
  StyleChain chain(styles);
  // The part that is not set takes a fixed default. Setting just the region to GB gives English
  // with GB, and setting just the language to German gives German without a region.
  locale = Smart<Locale>::custom(Locale{lang ? TextElem::get_lang(chain) : Lang::english(),
                                        region ? TextElem::get_region(chain) : std::nullopt});
}

std::string DocumentInfo::debug() const {
  return "DocumentInfo { title: " + debug_of(title) + ", author: " + debug_of(author) + ", description: " +
         debug_of(description) + ", keywords: " + debug_of(keywords) + ", date: " + debug_of(date) +
         ", locale: " + debug_of(locale) + " }";
}

Styles DocumentElem::show_set(const Content& elem, StyleChain) {
  // Explicit arguments read like set rules around the body, which its own rules still override.
  const DocumentElem& doc = unpack<DocumentElem>(elem);
  Styles out;
  // An argument that was not given pushes no style, so a set rule further out stays in force for
  // that field.
  if (doc.format) out.push(set_format(*doc.format));
  if (doc.title) out.push(set_title(*doc.title));
  if (doc.author) out.push(set_author(*doc.author));
  if (doc.description) out.push(set_description(*doc.description));
  if (doc.keywords) out.push(set_keywords(*doc.keywords));
  if (doc.date) out.push(set_date(*doc.date));
  return out;
}

namespace document {

SourceResult<Content> reject_outside_bundle(const Content& content, Engine&, StyleChain) {
  // Fails whatever the content holds, pointing at the span of the element.
  return Err(Diagnostics{
      CompilerDiagnostic::error_at_str(content.span(), "constructing a document is only supported in the bundle target")
          .and_hint_str("try enabling the bundle target")
          .and_hint_str("or use a `set document(..)` rule to configure metadata")});
}

}  // namespace document

}  // namespace runel

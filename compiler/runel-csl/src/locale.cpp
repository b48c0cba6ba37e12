/*
 * Answers lookups over an ordered list of locales, where the first locale that defines a value
 * wins. Terms also fall back from a special form to more general ones.
 */
#include "runel/csl/locale.h"

namespace runel::csl {

// The gender must match exactly: without one, only terms that carry no gender form are found.
const Term* Locale::find_term(std::string_view name, TermForm form, std::optional<Gender> gender_form) const {
  for (const Term& t : terms) {
    if (t.name == name && t.form == form && t.gender_form == gender_form) return &t;
  }
  return nullptr;
}

const Term* LocaleChain::term(std::string_view name, TermForm form, std::optional<Gender> gender_form) const {
  TermForm forms[3] = {form, form, form};
  size_t count = 1;
  switch (form) {
    case TermForm::VerbShort:
      forms[1] = TermForm::Verb, forms[2] = TermForm::Long, count = 3;
      break;
    case TermForm::Symbol:
      forms[1] = TermForm::Short, forms[2] = TermForm::Long, count = 3;
      break;
    case TermForm::Verb:
    case TermForm::Short:
      forms[1] = TermForm::Long, count = 2;
      break;
    case TermForm::Long:
      break;
  }
  // Forms are the outer loop, so a Short term in the last locale beats a Long one in the first.
  for (size_t i = 0; i < count; i++) {
    for (const Locale* locale : locales) {
      if (const Term* t = locale->find_term(name, forms[i], gender_form)) return t;
    }
  }
  return nullptr;
}

const DateFormat* LocaleChain::date_format(bool text) const {
  for (const Locale* locale : locales) {
    const std::optional<DateFormat>& f = text ? locale->date_text : locale->date_numeric;
    if (f) return &*f;
  }
  return nullptr;
}

bool LocaleChain::punctuation_in_quote() const {
  for (const Locale* locale : locales) {
    // The option is tested for presence, so an explicit false in an earlier locale ends the
    // search.
    if (locale->punctuation_in_quote) return *locale->punctuation_in_quote;
  }
  return false;
}

bool LocaleChain::limit_day_ordinals_to_day_1() const {
  for (const Locale* locale : locales) {
    if (locale->limit_day_ordinals_to_day_1) return *locale->limit_day_ordinals_to_day_1;
  }
  return false;
}

}  // namespace runel::csl

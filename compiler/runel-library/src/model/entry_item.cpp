/*
 * Copies a bibliography entry into the citation processor's item: texts as plain strings, names
 * part by part, and dates through `date` and `parts`.
 */
#include "entry_item.h"

#include <utility>

namespace runel::entry_item {

namespace {

csl::DateValueParts parts(const bib::DatePart& p) {
  csl::DateValueParts out;
  out.year = p.year;
  // Months 21 to 24 encode seasons, so 22 becomes season 2 and the month stays unset; 7 is copied
  // as month 7.
  if (p.month >= 21 && p.month <= 24) {
    out.season = p.month - 20;
  } else {
    out.month = p.month;
  }
  out.day = p.day;
  return out;
}

csl::DateValue date(const bib::Date& d) {
  csl::DateValue out;
  out.literal = d.literal;
  out.circa = d.approximate;
  if (d.start) out.start = parts(*d.start);
  // An end date counts only when the entry is marked as a range.
  if (d.range && d.end) out.end = parts(*d.end);
  return out;
}

}  // namespace

csl::Item to_item(const bib::Entry& entry) {
  csl::Item item;
  item.id = entry.key;
  item.type = entry.type;
  for (const auto& [name, value] : entry.text) item.variables.emplace(name, value.plain());
  for (const auto& [name, list] : entry.names) {
    // The lookup creates the list, so a role without names is still present in the item, as an
    // empty list.
    std::vector<csl::NameValue>& names = item.names[name];
    for (const bib::Name& n : list.names) {
      names.push_back(csl::NameValue{n.family, n.given, n.non_dropping_particle, n.dropping_particle, n.suffix,
                                     n.literal});
    }
  }
  for (const auto& [name, value] : entry.dates) item.dates.emplace(name, date(value));
  return item;
}

}  // namespace runel::entry_item

/*
 * Converts a bibliography entry into an Item, copying text, names and dates under their own field
 * names. Text is kept as a plain string, with the marked-up form beside it only where plain text
 * would lose something.
 */
#include "runel/csl/item.h"

#include <utility>

namespace runel::csl {

namespace {

bool plain_runs(const bib::RichText& text) {
  for (const bib::Segment& s : text.segments) {
    if (s.kind != bib::Segment::Kind::Text || s.marks != 0) return false;
  }
  return true;
}

DateValueParts entry_date_parts(const bib::DatePart& p) {
  DateValueParts out;
  out.year = p.year;
  // Seasons are months 21 to 24.
  if (p.month >= 21 && p.month <= 24) {
    // Month 21 becomes season 1 and month 24 season 4.
    out.season = p.month - 20;
  } else if (p.month <= 12) {
    out.month = p.month;
  }
  // A day counts only beside a real month, so a season or a bare year drops it.
  out.day = out.month ? p.day : 0;
  return out;
}

}  // namespace

Item from_entry(const bib::Entry& entry) {
  Item item;
  item.id = entry.key;
  item.type = entry.type;
  for (const auto& [name, value] : entry.text) {
    item.variables[name] = value.plain();
    if (!plain_runs(value)) item.rich[name] = value;
  }
  for (const auto& [name, list] : entry.names) {
    std::vector<NameValue>& out = item.names[name];
    for (const bib::Name& n : list.names) {
      out.push_back(NameValue{n.family, n.given, n.non_dropping_particle, n.dropping_particle, n.suffix, n.literal});
    }
    if (list.and_others) item.and_others.push_back(name);
  }
  for (const auto& [name, date] : entry.dates) {
    DateValue out;
    out.literal = date.literal;
    out.circa = date.approximate || date.uncertain;
    if (date.start) out.start = entry_date_parts(*date.start);
    // An open start still shows its end as the date.
    if (!date.start && date.end) out.start = entry_date_parts(*date.end);
    // Equal ends are a single date, not a range.
    if (date.start && date.end && !(*date.start == *date.end)) out.end = entry_date_parts(*date.end);
    // With neither date nor literal, no entry is made in `dates`.
    if (!date.start && !date.end && date.literal.empty()) continue;
    item.dates[name] = std::move(out);
  }
  return item;
}

}  // namespace runel::csl

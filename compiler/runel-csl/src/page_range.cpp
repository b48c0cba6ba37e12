#include "runel/csl/page_range.h"

#include <cstddef>

namespace runel::csl {

namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool has_digit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }

// Where the digits that end `s` begin.
size_t digits_from(std::string_view s) {
  size_t i = s.size();
  while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') i--;
  return i;
}

// "321" and "8" give "328": a shorter second number takes the first's leading digits.
std::string expand(std::string_view first, std::string_view second) {
  if (second.size() >= first.size()) return std::string(second);
  return std::string(first.substr(0, first.size() - second.size())) + std::string(second);
}

// The second number without the leading digits it shares with the first, keeping at least `keep`.
std::string minimal(std::string_view first, std::string_view second, size_t keep) {
  if (first.size() != second.size()) return std::string(second);
  size_t same = 0;
  while (same < second.size() && first[same] == second[same]) same++;
  size_t start = second.size() - std::max(std::min(keep, second.size()), second.size() - same);
  return std::string(second.substr(start));
}

// Numbers here are at most a few digits; longer ones (which would overflow) stay as written.
std::optional<unsigned long long> value_of(std::string_view s) {
  if (s.size() > 18) return std::nullopt;
  unsigned long long n = 0;
  for (char c : s) n = n * 10 + static_cast<unsigned long long>(c - '0');
  return n;
}

std::string chicago(std::string_view first, std::string_view second, bool sixteenth) {
  std::optional<unsigned long long> n = value_of(first);
  if (!n || *n < 100 || *n % 100 == 0) return std::string(second);
  unsigned long long in_hundred = *n % 100;
  if (in_hundred < 10) return minimal(first, second, 1);
  // Four digits of which three change: the 15th edition writes the second number in full.
  if (!sixteenth && first.size() == 4 && second.size() == 4 && minimal(first, second, 1).size() >= 3) {
    return std::string(second);
  }
  return minimal(first, second, 2);
}

std::string format_one(std::string_view part, std::optional<PageRangeFormat> format, std::string_view delimiter) {
  size_t joint = part.find('-');
  size_t joint_size = 1;
  size_t dash = part.find("\u2013");
  if (dash != std::string_view::npos && (joint == std::string_view::npos || dash < joint)) {
    joint = dash;
    joint_size = 3;
  }
  if (joint == std::string_view::npos) return std::string(part);
  std::string_view first = trim(part.substr(0, joint));
  std::string_view second = trim(part.substr(joint + joint_size));
  if (first.empty() || second.empty()) return std::string(part);
  // Keep the part's own leading and trailing spaces around the range.
  size_t lead = part.find_first_not_of(' ');
  std::string out(part.substr(0, lead));
  out += first;
  out += delimiter;
  std::string rest(second);
  // Pages with a letter prefix ("n1564", "8n11564"): the numbers after the same prefix make the
  // range; where the two prefixes differ the range is kept as written, with its hyphen.
  std::string_view prefix;
  bool numbers = all_digits(first) && all_digits(second);
  if (format && !numbers && has_digit(first) && has_digit(second)) {
    std::string_view first_prefix = first.substr(0, digits_from(first));
    std::string_view second_prefix = second.substr(0, digits_from(second));
    if (first_prefix != second_prefix || first_prefix.size() == first.size() || second_prefix.size() == second.size()) {
      std::string kept(part.substr(0, lead));
      kept += first;
      kept += '-';
      kept += second;
      size_t end = part.find_last_not_of(' ');
      if (end != std::string_view::npos) kept += part.substr(end + 1);
      return kept;
    }
    prefix = first_prefix;
    first.remove_prefix(prefix.size());
    second.remove_prefix(prefix.size());
    rest = std::string(second);
    numbers = all_digits(first) && all_digits(second);
  }
  if (format && numbers) {
    std::string full = expand(first, second);
    std::optional<unsigned long long> a = value_of(first), b = value_of(full);
    if (a && b && *b >= *a) {
      switch (*format) {
        case PageRangeFormat::Expanded: rest = std::string(prefix) + full; break;
        case PageRangeFormat::Minimal: rest = minimal(first, full, 1); break;
        case PageRangeFormat::MinimalTwo: rest = minimal(first, full, 2); break;
        case PageRangeFormat::Chicago15: rest = chicago(first, full, false); break;
        case PageRangeFormat::Chicago16: rest = chicago(first, full, true); break;
      }
    }
  }
  out += rest;
  size_t tail = part.find_last_not_of(' ');
  if (tail != std::string_view::npos) out += part.substr(tail + 1);
  return out;
}

}  // namespace

std::string format_page_range(std::string_view pages, std::optional<PageRangeFormat> format,
                              std::string_view delimiter) {
  std::string out;
  size_t start = 0;
  while (start <= pages.size()) {
    size_t end = pages.find_first_of(",&", start);
    if (end == std::string_view::npos) end = pages.size();
    out += format_one(pages.substr(start, end - start), format, delimiter);
    if (end == pages.size()) break;
    out += pages[end];
    start = end + 1;
  }
  return out;
}

}  // namespace runel::csl

#include "pattern_set.h"

#include <oniguruma.h>

#include <string>

#include "runel/utils/shared_library.h"

namespace runel::highlighting::detail {

namespace {

// A search that backtracks this often gives up: the line fails instead of hanging. Reaching the
// limit costs a few milliseconds, so a page of lines that no grammar can search (6,400 letters
// against Rust's function-call pattern, which retries from every start) stays well under a second;
// real code, minified scripts of 18,000 characters a line included, backtracks far less.
constexpr unsigned long kRetryLimitInSearch = 500'000;

// Oniguruma is loaded with the first pattern: only highlighted code needs it, and every start
// paid for its relocations. The encoding and syntax are its data, found by name too. The members
// keep the functions' full names (one of them is `onig_new`).
#define RUNEL_ONIG_FUNCTIONS(X)                                                                              \
  X(onig_initialize) X(onig_error_code_to_str) X(onig_new) X(onig_free) X(onig_region_new) X(onig_region_free) \
  X(onig_new_match_param) X(onig_free_match_param) X(onig_initialize_match_param)                             \
  X(onig_set_retry_limit_in_search_of_match_param) X(onig_search_with_param)

struct OnigApi {
#define RUNEL_ONIG_SLOT(name) decltype(&::name) name;
  RUNEL_ONIG_FUNCTIONS(RUNEL_ONIG_SLOT)
#undef RUNEL_ONIG_SLOT
  OnigEncoding utf8;
  OnigSyntaxType* syntax;
};

Result<void, SharedString> fill(const SharedLibrary& library, OnigApi& api) {
#define RUNEL_ONIG_RESOLVE(name) RUNEL_TRY(library.resolve(#name, api.name));
  RUNEL_ONIG_FUNCTIONS(RUNEL_ONIG_RESOLVE)
#undef RUNEL_ONIG_RESOLVE
  api.utf8 = static_cast<OnigEncoding>(RUNEL_TRY(library.symbol("OnigEncodingUTF8")));
  api.syntax = static_cast<OnigSyntaxType*>(RUNEL_TRY(library.symbol("OnigSyntaxOniguruma")));
  OnigEncoding encodings[] = {api.utf8};
  api.onig_initialize(encodings, 1);
  return {};
}

// A grammar's patterns have no error channel for a missing library: the process ends with the
// loader's reason.
const OnigApi& onig() { return load_table_or_exit<OnigApi>("libonig.so.5", &fill); }

std::string message(int code, OnigErrorInfo* info) {
  OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN];
  if (info != nullptr) {
    onig().onig_error_code_to_str(buf, code, info);
  } else {
    onig().onig_error_code_to_str(buf, code);
  }
  return reinterpret_cast<const char*>(buf);
}

Result<regex_t*, Error> compile(std::string_view pattern) {
  const OnigApi& api = onig();
  regex_t* reg = nullptr;
  OnigErrorInfo info;
  const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
  int r = api.onig_new(&reg, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, api.utf8, api.syntax, &info);
  if (r != ONIG_NORMAL) return Err(Error{message(r, &info), {}, {}});
  return reg;
}

}  // namespace

Result<void, Error> check_regex(std::string_view pattern) {
  regex_t* reg = RUNEL_TRY(compile(pattern));
  onig().onig_free(reg);
  return {};
}

std::string escape_regex(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}-/#").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

namespace {

// The pattern with every \G replaced by a group that never matches.
std::string without_anchor(std::string_view pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); i++) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 'G') {
        out += "(?!)";
      } else {
        out += pattern.substr(i, 2);
      }
      i++;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace

struct RegexSet::Impl {
  struct Kept {
    uint64_t text_id = 0;  // 0: none kept
    size_t from = 0;       // the search start it was found from
    long start = -1;       // -1: no match from `from` on
    std::vector<std::pair<long, long>> groups;
  };
  std::vector<regex_t*> regs;
  std::vector<int> indices;
  std::vector<bool> anchored;       // holds \G
  std::vector<regex_t*> without_g;  // the pattern with \G never matching, compiled on first need
  std::vector<std::string> without_g_source;
  std::vector<Kept> kept;
  OnigRegion* region = nullptr;
  OnigMatchParam* param = nullptr;
};

RegexSet::RegexSet(const std::vector<std::string>& patterns, Error* error) : m_impl(std::make_unique<Impl>()) {
  for (size_t i = 0; i < patterns.size(); i++) {
    auto reg = compile(patterns[i]);
    if (reg.is_err()) {
      if (error != nullptr && error->message.empty()) *error = reg.release_error();
      continue;
    }
    m_impl->regs.push_back(reg.value());
    m_impl->indices.push_back(static_cast<int>(i));
    const std::string no_g = without_anchor(patterns[i]);
    const bool anchored = no_g != patterns[i];
    m_impl->anchored.push_back(anchored);
    m_impl->without_g.push_back(nullptr);
    // A pattern that starts with \G and has no alternatives cannot match away from the anchor:
    // no variant, no search.
    const bool only_at_anchor = patterns[i].rfind("\\G", 0) == 0 && patterns[i].find('|') == std::string::npos;
    m_impl->without_g_source.push_back(anchored && !only_at_anchor ? no_g : std::string());
  }
  m_impl->kept.resize(m_impl->regs.size());
  const OnigApi& api = onig();
  m_impl->region = api.onig_region_new();
  m_impl->param = api.onig_new_match_param();
  api.onig_initialize_match_param(m_impl->param);
  api.onig_set_retry_limit_in_search_of_match_param(m_impl->param, kRetryLimitInSearch);
}

RegexSet::~RegexSet() {
  const OnigApi& api = onig();
  for (regex_t* reg : m_impl->regs) api.onig_free(reg);
  for (regex_t* reg : m_impl->without_g) {
    if (reg != nullptr) api.onig_free(reg);
  }
  api.onig_region_free(m_impl->region, 1);
  api.onig_free_match_param(m_impl->param);
}

namespace {

Result<long, Error> search_one(regex_t* reg, OnigRegion* region, OnigMatchParam* param, std::string_view text,
                               size_t start, bool only_at_start) {
  const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
  const OnigUChar* end = s + text.size();
  const OnigUChar* range = only_at_start ? s + start : end;
  const int r = onig().onig_search_with_param(reg, s, end, s + start, range, region, ONIG_OPTION_NONE, param);
  if (r == ONIG_MISMATCH) return -1;
  if (r < 0) return Err(Error{message(r, nullptr), {}, {}});
  return static_cast<long>(r);
}

void take_groups(const OnigRegion* region, std::vector<std::pair<long, long>>& out) {
  out.clear();
  for (int i = 0; i < region->num_regs; i++) out.emplace_back(region->beg[i], region->end[i]);
}

}  // namespace

Result<RegexSet::Match, Error> RegexSet::search(std::string_view text, size_t start, uint64_t text_id, bool allow_g) {
  Impl& m = *m_impl;
  int best = -1;
  long best_start = -1;
  for (size_t i = 0; i < m.regs.size(); i++) {
    Impl::Kept& k = m.kept[i];
    const bool reuse = k.text_id == text_id && text_id != 0 && !m.anchored[i] && k.from <= start &&
                       (k.start < 0 || static_cast<size_t>(k.start) >= start);
    if (!reuse) {
      k.text_id = text_id;
      k.from = start;
      regex_t* reg = m.regs[i];
      if (m.anchored[i] && !allow_g) {
        if (m.without_g[i] == nullptr && !m.without_g_source[i].empty()) {
          auto variant = compile(m.without_g_source[i]);
          m.without_g_source[i].clear();
          if (variant.is_ok()) m.without_g[i] = variant.value();
        }
        reg = m.without_g[i];
        if (reg == nullptr) {
          k.start = -1;
          continue;
        }
      }
      k.start = RUNEL_TRY(search_one(reg, m.region, m.param, text, start, false));
      if (k.start >= 0) take_groups(m.region, k.groups);
    }
    if (k.start >= 0 && (best < 0 || k.start < best_start)) {
      best = static_cast<int>(i);
      best_start = k.start;
      // Nothing starts before the search start.
      if (static_cast<size_t>(best_start) == start) break;
    }
  }
  Match out;
  if (best < 0) return out;
  out.index = m.indices[static_cast<size_t>(best)];
  out.groups = m.kept[static_cast<size_t>(best)].groups;
  return out;
}

Result<RegexSet::Match, Error> RegexSet::match_at(std::string_view text, size_t start) const {
  Impl& m = *m_impl;
  Match out;
  for (size_t i = 0; i < m.regs.size(); i++) {
    const long at = RUNEL_TRY(search_one(m.regs[i], m.region, m.param, text, start, true));
    if (at < 0) continue;
    out.index = m.indices[i];
    take_groups(m.region, out.groups);
    return out;
  }
  return out;
}

}  // namespace runel::highlighting::detail

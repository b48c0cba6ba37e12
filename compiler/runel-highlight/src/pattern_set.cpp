#include "pattern_set.h"

#include <oniguruma.h>

#include <mutex>
#include <string>

namespace runel::highlight::detail {

namespace {

// A search that backtracks this often gives up: the line fails instead of hanging.
constexpr unsigned long kRetryLimitInSearch = 20'000'000;

void initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
  });
}

std::string message(int code, OnigErrorInfo* info) {
  OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN];
  if (info != nullptr) {
    onig_error_code_to_str(buf, code, info);
  } else {
    onig_error_code_to_str(buf, code);
  }
  return reinterpret_cast<const char*>(buf);
}

Result<regex_t*, Error> compile(std::string_view pattern) {
  initialize();
  regex_t* reg = nullptr;
  OnigErrorInfo info;
  const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
  int r = onig_new(&reg, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                   ONIG_SYNTAX_ONIGURUMA, &info);
  if (r != ONIG_NORMAL) return Err(Error{message(r, &info), {}, {}});
  return reg;
}

}  // namespace

Result<void, Error> check_regex(std::string_view pattern) {
  regex_t* reg = RUNEL_TRY(compile(pattern));
  onig_free(reg);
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

struct RegexSet::Impl {
  OnigRegSet* set = nullptr;
  std::vector<int> indices;
  std::vector<OnigMatchParam*> params;
};

RegexSet::RegexSet(const std::vector<std::string>& patterns, Error* error) : m_impl(std::make_unique<Impl>()) {
  std::vector<regex_t*> regs;
  for (size_t i = 0; i < patterns.size(); i++) {
    auto reg = compile(patterns[i]);
    if (reg.is_err()) {
      if (error != nullptr && error->message.empty()) *error = reg.release_error();
      continue;
    }
    regs.push_back(reg.value());
    m_impl->indices.push_back(static_cast<int>(i));
  }
  if (regs.empty()) return;
  if (onig_regset_new(&m_impl->set, static_cast<int>(regs.size()), regs.data()) != ONIG_NORMAL) {
    for (regex_t* reg : regs) onig_free(reg);
    m_impl->set = nullptr;
    m_impl->indices.clear();
    if (error != nullptr && error->message.empty()) *error = Error{"cannot combine the patterns", {}, {}};
    return;
  }
  for (size_t i = 0; i < regs.size(); i++) {
    OnigMatchParam* mp = onig_new_match_param();
    onig_initialize_match_param(mp);
    onig_set_retry_limit_in_search_of_match_param(mp, kRetryLimitInSearch);
    m_impl->params.push_back(mp);
  }
}

RegexSet::~RegexSet() {
  if (m_impl->set != nullptr) onig_regset_free(m_impl->set);
  for (OnigMatchParam* mp : m_impl->params) onig_free_match_param(mp);
}

namespace {

Result<RegexSet::Match, Error> run(OnigRegSet* set, const std::vector<int>& indices,
                                   const std::vector<OnigMatchParam*>& params, std::string_view text, size_t start,
                                   bool anchored) {
  RegexSet::Match m;
  if (set == nullptr) return m;
  const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
  const OnigUChar* end = s + text.size();
  const OnigUChar* range = anchored ? s + start : end;
  int pos = 0;
  int r = onig_regset_search_with_param(set, s, end, s + start, range, ONIG_REGSET_POSITION_LEAD, ONIG_OPTION_NONE,
                                        const_cast<OnigMatchParam**>(params.data()), &pos);
  if (r == ONIG_MISMATCH) return m;
  if (r < 0) return Err(Error{message(r, nullptr), {}, {}});
  OnigRegion* region = onig_regset_get_region(set, r);
  m.index = indices[static_cast<size_t>(r)];
  m.groups.reserve(static_cast<size_t>(region->num_regs));
  for (int i = 0; i < region->num_regs; i++) m.groups.emplace_back(region->beg[i], region->end[i]);
  return m;
}

}  // namespace

Result<RegexSet::Match, Error> RegexSet::search(std::string_view text, size_t start) const {
  return run(m_impl->set, m_impl->indices, m_impl->params, text, start, false);
}

Result<RegexSet::Match, Error> RegexSet::match_at(std::string_view text, size_t start) const {
  return run(m_impl->set, m_impl->indices, m_impl->params, text, start, true);
}

}  // namespace runel::highlight::detail

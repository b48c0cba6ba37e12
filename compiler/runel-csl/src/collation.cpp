#include "runel/csl/collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uvernum.h>

#include <map>
#include <mutex>
#include <string>

#include "runel/utils/shared_library.h"

namespace runel::csl {

namespace {

// ICU's collator lives in libicui18n, which only sorting a bibliography needs: it is loaded then,
// not at every start. Its C functions carry the version in their names (ucol_open_72), which the
// headers' macros spell out.
#define RUNEL_ICU_NAME_TEXT(name) #name
#define RUNEL_ICU_NAME(name) RUNEL_ICU_NAME_TEXT(name)
#define RUNEL_ICU_COLLATION_FUNCTIONS(X) X(ucol_open) X(ucol_close) X(ucol_setAttribute) X(ucol_strcollUTF8)

struct CollationApi {
#define RUNEL_ICU_SLOT(name) decltype(&::name) name;
  RUNEL_ICU_COLLATION_FUNCTIONS(RUNEL_ICU_SLOT)
#undef RUNEL_ICU_SLOT
};

Result<void, SharedString> fill(const SharedLibrary& library, CollationApi& api) {
#define RUNEL_ICU_RESOLVE(name) RUNEL_TRY(library.resolve(RUNEL_ICU_NAME(name), api.name));
  RUNEL_ICU_COLLATION_FUNCTIONS(RUNEL_ICU_RESOLVE)
#undef RUNEL_ICU_RESOLVE
  return {};
}

// There is no error to report an order through: without the library the process ends with the
// loader's reason.
const CollationApi& icu() { return load_table_or_exit<CollationApi>("libicui18n.so." U_ICU_VERSION_SHORT, &fill); }

}  // namespace

struct Collator::Impl {
  UCollator* collator = nullptr;  // null when ICU could make none: bytes order then
  ~Impl() {
    if (collator != nullptr) icu().ucol_close(collator);
  }
};

Collator::Collator(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Collator::~Collator() = default;

const Collator& Collator::for_locale(std::string_view code) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<Collator>, std::less<>> cache;
  std::lock_guard guard(lock);
  auto found = cache.find(code);
  if (found != cache.end()) return *found->second;
  // The tag must read as a whole, or the root's order serves.
  UErrorCode status = U_ZERO_ERROR;
  std::string tag(code);
  char id[ULOC_FULLNAME_CAPACITY] = {};
  int32_t parsed = 0;
  int32_t length = uloc_forLanguageTag(tag.c_str(), id, sizeof(id), &parsed, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length >= static_cast<int32_t>(sizeof(id)) ||
      parsed != static_cast<int32_t>(tag.size())) {
    id[0] = '\0';
  }
  status = U_ZERO_ERROR;
  auto impl = std::make_unique<Impl>();
  const CollationApi& api = icu();
  impl->collator = api.ucol_open(id, &status);
  if (U_FAILURE(status) && impl->collator != nullptr) {
    api.ucol_close(impl->collator);
    impl->collator = nullptr;
  }
  // Punctuation and spaces count only where all else is equal, so a quoted title files under its
  // first word.
  if (impl->collator != nullptr) {
    status = U_ZERO_ERROR;
    api.ucol_setAttribute(impl->collator, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
  }
  auto collator = std::unique_ptr<Collator>(new Collator(std::move(impl)));
  const Collator& out = *collator;
  cache.emplace(std::string(code), std::move(collator));
  return out;
}

int Collator::compare(std::string_view a, std::string_view b) const {
  if (m_impl->collator == nullptr) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = icu().ucol_strcollUTF8(m_impl->collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                              static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace runel::csl

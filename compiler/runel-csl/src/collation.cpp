#include "runel/csl/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <map>
#include <mutex>
#include <string>

namespace runel::csl {

struct Collator::Impl {
  std::unique_ptr<icu::Collator> collator;  // null when ICU could make none: bytes order then
};

Collator::Collator(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Collator::~Collator() = default;

const Collator& Collator::for_locale(std::string_view code) {
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<Collator>, std::less<>> cache;
  std::lock_guard guard(lock);
  auto found = cache.find(code);
  if (found != cache.end()) return *found->second;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale =
      icu::Locale::forLanguageTag(icu::StringPiece(code.data(), static_cast<int32_t>(code.size())), status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    locale = icu::Locale::getRoot();
  }
  auto impl = std::make_unique<Impl>();
  impl->collator.reset(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status)) impl->collator.reset();
  // Punctuation and spaces count only where all else is equal, so a quoted title files under its
  // first word.
  if (impl->collator) {
    impl->collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
    status = U_ZERO_ERROR;
  }
  auto collator = std::unique_ptr<Collator>(new Collator(std::move(impl)));
  const Collator& out = *collator;
  cache.emplace(std::string(code), std::move(collator));
  return out;
}

int Collator::compare(std::string_view a, std::string_view b) const {
  if (!m_impl->collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r =
      m_impl->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                    icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace runel::csl

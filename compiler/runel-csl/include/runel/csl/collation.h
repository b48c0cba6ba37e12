// Sorting keys the way a locale orders text, behind our own interface over ICU's collator. One
// collator per locale code is made on first use and kept for the life of the process; comparing is
// a const operation, so any thread may use a collator.
#pragma once

#include <memory>
#include <string_view>

namespace runel::csl {

class Collator {
 public:
  // The collator of a BCP 47 code ("de-DE", "sv"); an unknown or empty code orders as the root
  // locale. Never null.
  static const Collator& for_locale(std::string_view code);

  // Negative, zero or positive as `a` sorts before, with or after `b` (UTF-8, invalid bytes as
  // replacement characters).
  int compare(std::string_view a, std::string_view b) const;

  ~Collator();
  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;

 private:
  struct Impl;
  explicit Collator(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace runel::csl

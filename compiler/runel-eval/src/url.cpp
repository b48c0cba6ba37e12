/*
 * Builds a Url from text, refusing text that is empty or longer than kMaxLength.
 */
#include "runel/eval/url.h"

namespace runel {

Result<Url, SharedString> Url::new_(SharedString text) {
  if (text.size() > kMaxLength) return Err(SharedString("URL is too long"));
  if (text.empty()) return Err(SharedString("URL must not be empty"));
  return Url(std::move(text));
}

}  // namespace runel

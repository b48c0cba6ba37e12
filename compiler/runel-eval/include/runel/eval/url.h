// Url: the destination of link markup, checked before the link is built.
#pragma once

#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Url {
 public:
  static constexpr size_t kMaxLength = 8000;

  // "URL is too long" past 8000 bytes, "URL must not be empty" for no text.
  static Result<Url, SharedString> new_(SharedString text);

  const SharedString& as_str() const { return m_text; }

 private:
  explicit Url(SharedString text) : m_text(std::move(text)) {}

  SharedString m_text;
};

}  // namespace runel

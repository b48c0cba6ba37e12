// A text that is mostly absent, out of line: one pointer where an optional string takes five. The
// structure tree's nodes hold one each for their language, which few of them set, and a long
// document's tree has hundreds of thousands of nodes. Reads like the optional; a copy copies the
// text. C++17, for the serialiser.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace runel::pdf_writer {

class OptionalText {
 public:
  OptionalText() = default;
  OptionalText(std::optional<std::string> text)  // NOLINT: implicit like the optional's
      : m_text(text ? std::make_unique<std::string>(std::move(*text)) : nullptr) {}
  OptionalText(std::string text)  // NOLINT: implicit like the optional's
      : m_text(std::make_unique<std::string>(std::move(text))) {}
  OptionalText(const char* text) : OptionalText(std::string(text)) {}  // NOLINT: implicit like the optional's
  OptionalText(const OptionalText& other)
      : m_text(other.m_text ? std::make_unique<std::string>(*other.m_text) : nullptr) {}
  OptionalText(OptionalText&&) noexcept = default;
  OptionalText& operator=(const OptionalText& other) {
    if (this != &other) m_text = other.m_text ? std::make_unique<std::string>(*other.m_text) : nullptr;
    return *this;
  }
  OptionalText& operator=(OptionalText&&) noexcept = default;

  bool has_value() const { return m_text != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *m_text; }
  const std::string* operator->() const { return m_text.get(); }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }

 private:
  std::unique_ptr<std::string> m_text;
};

}  // namespace runel::pdf_writer

// Symbol: a character or short text with named variants.
//
// TODO: the variant lists and modifiers come with symbols; for now a symbol is one text. A handle of
// 16 bytes that shares its text like a SharedString.
#pragma once

#include "runel/library/diag.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Func;

class Symbol {
 public:
  static Symbol single(SharedString text) { return Symbol(std::move(text)); }

  // The text under the active modifiers.
  const SharedString& get() const { return m_text; }
  // The function the symbol stands for, or "symbol " + text + " is not callable".
  MessageResult<Func> func() const;

  void hash(StableHasher& h) const { h.write_str(m_text.view()); }

  friend bool operator==(const Symbol&, const Symbol&) = default;

 private:
  explicit Symbol(SharedString text) : m_text(std::move(text)) {}

  SharedString m_text;
};

}  // namespace runel

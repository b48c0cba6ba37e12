// AttrType: an attribute kind in its casting form. It says which values the kind accepts, how
// they are described in messages and documentation, and which text each becomes. Made afresh from
// the kind at each use (a constant-time mapping); composite kinds keep their parts as kinds and
// convert them when used. A plain value, cheap to copy, safe on any thread.
#pragma once

#include <optional>

#include "runel/html/tables.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"

namespace runel::html {

// An attribute text, no attribute (a false flag), or the failure with its hints.
using AttrCast = HintedResult<std::optional<SharedString>>;

class AttrType {
 public:
  // The operations of one native value type.
  struct Native {
    CastInfo (*input)();
    bool (*castable)(const Value& value);
    AttrCast (*cast)(Value value);
  };

  enum class Form : uint8_t { Flag, Native, KeywordSet, OneOf, TokenList };

  static AttrType convert(const AttrKind& kind);

  Form form() const { return m_form; }
  // The accepted values, for messages, documentation and completion.
  CastInfo input() const;
  // Whether the value is of an accepted kind; its conversion may still fail.
  bool castable(const Value& value) const;
  AttrCast cast(Value value) const;

 private:
  AttrType(Form form, AttrKind kind, const Native* native) : m_kind(kind), m_native(native), m_form(form) {}

  AttrKind m_kind;
  const Native* m_native;
  Form m_form;
};

}  // namespace runel::html

// Label: a name attached to content, interned as one PicoStr.
//
// A trivially copyable 8-byte value; equal names give equal labels, so comparing and hashing cost
// as much as for an integer. A label's name is never empty, so the all-zero word never denotes one
// and content headers can use it for "no label". Any thread may build, resolve and print labels.
#pragma once

#include <string>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/str.h"
#include "runel/utils/hash.h"
#include "runel/utils/pico.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Label {
 public:
  // The caller has checked that `name` is not empty.
  static Label from_name(std::string_view name) { return Label(PicoStr::intern(name)); }
  explicit Label(PicoStr name) : m_name(name) {}

  // Any non-empty name, spaces and brackets included; the empty one fails with "label name must not
  // be empty".
  static MessageResult<Label> construct(const Str& name);

  PicoStr name() const { return m_name; }
  ResolvedPicoStr resolve() const { return m_name.resolve(); }

  // `<name>` when the name can be written as a label literal, else `label("name")` with the name
  // quoted and escaped.
  SharedString repr() const;
  // `Label("name")`, as stored element fields print it.
  std::string debug() const { return "Label(" + m_name.debug() + ")"; }

  // The interned id, 8 bytes.
  template <class H>
  void hash(H& h) const {
    h.write_u64(m_name.raw());
  }

  friend bool operator==(Label, Label) = default;

 private:
  PicoStr m_name;
};

static_assert(sizeof(Label) == 8);

}  // namespace runel

// SpaceElem: a word space in content, what a run of spaces in markup becomes. Every space is like
// every other: they compare equal and hash alike.
#pragma once

#include <string>

#include "runel/library/foundations/content.h"

namespace runel {

struct ContentVtable;

struct SpaceElem {
  static const ContentVtable& vtable();
  // One space shared by the whole process, built on first use; each call adds a handle.
  static Content shared();
  void hash(StableHasher&) const {}
  std::string debug() const { return "SpaceElem"; }
};

}  // namespace runel

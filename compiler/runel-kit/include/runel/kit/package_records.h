// Package records that arrive as JSON: one entry of the registry's index, and the user's list of
// local package namespaces.
//
// Pure readers: they return the whole record or a message, never part of one. The messages name
// the fault the way the manifest reader does ("missing field `name`", "invalid type: integer `1`,
// expected a string"). Plain values; any thread may read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runel/kit/json_value.h"
#include "runel/syntax/package.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel::kit {

struct PackageIndexEntry {
  SharedString name;
  PackageVersion version;
  std::optional<SharedString> description;

  // An object with "name", "version" and optionally "description" (null for none; other members
  // ignored, a repeated one counts with its last value), or an array of two or three of them.
  static Result<PackageIndexEntry, SharedString> from_value(const JsonValue& value);
};

// One local namespace: packages of `namespace_` live in the folder `path`.
struct NamespaceEntry {
  SharedString namespace_;
  SharedString path;

  friend bool operator==(const NamespaceEntry&, const NamespaceEntry&) = default;
};

// A JSON array of entries, each an object with the string members "namespace" and "path" (in any
// order, others ignored, either one given twice a fault) or an array of exactly those two. The
// first fault anywhere fails the whole list. Nesting of 128 levels is unreadable.
Result<std::vector<NamespaceEntry>, SharedString> read_namespace_list(std::string_view text);

}  // namespace runel::kit

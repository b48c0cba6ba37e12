// A YAML stream read into a tree of nodes, each with the bytes it was read from, for readers that
// check a file's shape and report at the node (bibliographies, styles).
//
// Plain scalars are resolved by the core schema as `read_yaml` does; aliases are expanded into
// copies (the copy keeps the anchored node's bytes) within the same budget; a tag outside the core
// schema is kept beside the node as it stands. The tree owns its nodes; any thread may read a
// finished one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runel/formats/byte_range.h"
#include "runel/formats/yaml.h"
#include "runel/utils/result.h"

namespace runel::formats {

struct YamlNode {
  enum class Kind : uint8_t { Null, Bool, Int, Float, Text, Seq, Map };
  Kind kind = Kind::Null;
  bool boolean = false;
  int64_t integer = 0;
  double floating = 0;
  // A scalar's text as written, escapes and folding applied, whatever it resolved to.
  std::string text;
  // A tag outside the core schema, such as "!thing"; empty for none.
  std::string tag;
  ByteRange range;
  // A sequence's items; a map's keys and values, alternating, in document order.
  std::vector<uint32_t> children;

  bool is_scalar() const { return kind != Kind::Seq && kind != Kind::Map; }
};

struct YamlTree {
  std::vector<YamlNode> nodes;
  // The root of each document, in order; none for an empty stream.
  std::vector<uint32_t> documents;
};

struct YamlTreeOptions {
  size_t max_depth = 256;
  // Otherwise a second document is an error, as for `read_yaml`.
  bool all_documents = false;
};

Result<YamlTree, YamlError> read_yaml_tree(std::string_view text, const YamlTreeOptions& options);

}  // namespace runel::formats

// Turning the citation processor's rendered trees into content. Private to the works sources.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runel/csl/output.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/location.h"
#include "runel/syntax/span.h"

namespace runel {

struct Routines;
class Library;
class World;

namespace cite_content {

// What a conversion needs besides the tree: math is evaluated with the world's library (against no
// document and into a sink that is dropped), content without a span takes `span`, and the lookups
// answer by the index of a citation item.
struct RenderContext {
  const Routines* routines = nullptr;
  const World* world = nullptr;
  const Library* library = nullptr;
  Span span = Span::detached();
  std::function<std::optional<Content>(size_t)> supplement;
  std::function<std::optional<Location>(size_t)> link;
};

// The sequence of the converted nodes. Left-margin parts move into `prefix` when one is given;
// `citation` trims leading white space off the first node's text. Fails with the message of a
// URL that cannot be linked to.
MessageResult<Content> convert_nodes(const RenderContext& context, const csl::OutputNodes& nodes,
                                     std::optional<Content>* prefix, bool citation);
MessageResult<Content> convert_node(const RenderContext& context, const csl::OutputNode& node,
                                    std::optional<Content>* prefix, bool trim);

// Appends the plain text the node converts to, read off the tree, and says whether it could: not
// where math, links, placeholders, blocks or shifted text make only the content tell. Cheaper than
// converting and reading the content for every number and label.
bool plain_text_of(const csl::OutputNode& node, std::string& out);
// Whether converting the nodes with a prefix would move a left-margin part into it.
bool has_margin_part(const csl::OutputNodes& nodes);

}  // namespace cite_content
}  // namespace runel

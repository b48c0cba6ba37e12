// Jumps between the sources and a laid-out document: what lies under a click on a page, and where
// the text at a cursor was set on the pages.
//
// Nothing here keeps state: every function reads the document, the frames and the sources it is
// given and returns a value, so any thread may call them on a document it holds. Where nothing can
// be known (a source that cannot be read, a span without a file) the answer is empty; errors of the
// world are dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "runel/library/introspection/introspector.h"
#include "runel/library/layout/point.h"
#include "runel/library/layout/size.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Frame;
class Source;
class World;
struct PagedDocument;

// The target of a click: a position in a source file, a URL, or a position in the document.
struct Jump {
  struct Source {
    FileId file;
    size_t offset = 0;  // bytes into the file's text
    friend bool operator==(const Source&, const Source&) = default;
  };
  struct Url {
    SharedString url;
    friend bool operator==(const Url&, const Url&) = default;
  };
  struct Document {
    PagedPosition position;
    friend bool operator==(const Document&, const Document&) = default;
  };

  std::variant<Source, Url, Document> value;

  const Source* as_source() const { return std::get_if<Source>(&value); }
  const Url* as_url() const { return std::get_if<Url>(&value); }
  const Document* as_document() const { return std::get_if<Document>(&value); }

  // The start of the span's byte range in its file; none for a detached span or an unreadable
  // source.
  static std::optional<Jump> from_span(const World& world, Span span);

  friend bool operator==(const Jump&, const Jump&) = default;
};

// What a click at `click` (in the frame's coordinates, raw units) hits in `frame`: a link anywhere
// in the frame first, else the topmost item under the click. Of the world only sources are read;
// the document answers where links to locations lead.
std::optional<Jump> jump_at_point(const World& world, const PagedDocument& document, const Frame& frame, Point click);

// Where the text leaf at the byte offset `cursor` of `source` was set: at most one position per
// page, in page order. A cursor right after a word takes that word; one in code takes nothing.
std::vector<PagedPosition> cursor_positions(const PagedDocument& document, const Source& source, size_t cursor);

// The first of `cursor_positions`, without searching the pages after it.
std::optional<PagedPosition> first_cursor_position(const PagedDocument& document, const Source& source, size_t cursor);

// The first place on each page at which a glyph of `span` was set, in page order.
std::vector<PagedPosition> find_span(const PagedDocument& document, Span span);

// The left edge on the baseline of the first glyph of `span`, depth first in drawing order, in the
// frame's coordinates.
std::optional<Point> locate_span_in_frame(const Frame& frame, Span span);

// Whether `click` lies in the box of `size` at `pos`; every edge belongs to the box.
bool is_in_rect(Point pos, Size size, Point click);

// The byte range that `span` covers in its file.
std::optional<IndexRange> span_byte_range(const World& world, Span span);

}  // namespace runel

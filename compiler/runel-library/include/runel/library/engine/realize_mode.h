// What a request for realization names: the mode, the pairs it answers, and the arenas those pairs
// point into. Layout and library code ask through the routine table (routines.h), so they need
// these types without the realization package.
//
// A RealizeMode is two words and borrows its payload (the document information or the fragment
// shape that realization fills), which must outlive the call. RealizeArenas belong to the caller and
// to one thread; the pairs stay valid as long as the arenas and the caller's content and styles do.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/utils/bump_arena.h"
#include "runel/utils/typed_arena.h"

namespace runel {

struct DocumentInfo;

// What a fragment turned out to be: a loose run of inline items, or blocks.
enum class FragmentShape : uint8_t { Inline = 0, Block = 1 };

class RealizeMode {
 public:
  enum class Kind : uint8_t { Bundle = 0, Document = 1, Fragment = 2, Paragraph = 3, Math = 4 };

  // The top level of the bundle target: nothing is grouped.
  static RealizeMode bundle() { return RealizeMode(Kind::Bundle, nullptr); }
  // A whole document, whose document set rules fill `info` when one is given.
  static RealizeMode document(DocumentInfo* info) { return RealizeMode(Kind::Document, info); }
  // The body of a container; `shape` becomes Inline for a loose run of inline items.
  static RealizeMode fragment(FragmentShape& shape) { return RealizeMode(Kind::Fragment, &shape); }
  static RealizeMode paragraph() { return RealizeMode(Kind::Paragraph, nullptr); }
  static RealizeMode math() { return RealizeMode(Kind::Math, nullptr); }

  Kind kind() const { return m_kind; }
  bool is(Kind kind) const { return m_kind == kind; }
  // The payload of Document (possibly null) and Fragment; null for the other modes.
  DocumentInfo* info() const { return m_kind == Kind::Document ? static_cast<DocumentInfo*>(m_payload) : nullptr; }
  FragmentShape* shape() const { return m_kind == Kind::Fragment ? static_cast<FragmentShape*>(m_payload) : nullptr; }

 private:
  RealizeMode(Kind kind, void* payload) : m_kind(kind), m_payload(payload) {}

  Kind m_kind;
  void* m_payload;
};

// One element to lay out and the styles in force for it; borrowed from the caller's content and
// chain or from the arenas.
using RealizedPair = std::pair<const Content*, StyleChain>;
using RealizedPairs = std::vector<RealizedPair>;

// Where realization keeps what it creates: content, style lists, copied chain links and staging
// buffers. Dropping the arenas invalidates every pair that points into them.
struct RealizeArenas {
  TypedArena<Content> content;
  TypedArena<Styles> styles;
  BumpArena bump;
  // Memoised realizations whose content and style lists the pairs point into.
  std::vector<std::shared_ptr<const void>> kept;

  const Content& store(Content value) { return content.store(std::move(value)); }
};

}  // namespace runel

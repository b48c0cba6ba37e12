/*
 * A block body is either content or one of two layouter callbacks, each of which carries captured
 * content. Hashing, comparing and printing go through captured(), which reads that content from
 * whichever alternative is held.
 */
#include "runel/library/layout/block_body.h"

#include <cstdint>
#include <utility>

#include "runel/library/foundations/value.h"

namespace runel {

namespace {

uint64_t address_of(const void* f) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f)); }

}  // namespace

// Content and the single callback are ruled out first, so multi() can be dereferenced without a
// test.
const Content& BlockBody::captured() const {
  if (const Content* content = this->content()) return *content;
  if (const BlockSingleCallback* callback = single()) return callback->captured;
  return multi()->captured;
}

void BlockBody::hash(StableHasher& h) const {
  // The index separates plain content from a callback that captured equal content.
  h.write_u64(m_body.index());
  stable_hash(h, captured());
  // Functions hash by address: the same callback in one run gives the same hash.
  if (const BlockSingleCallback* callback = single()) h.write_u64(address_of(reinterpret_cast<const void*>(callback->f)));
  if (const BlockMultiCallback* callback = multi()) h.write_u64(address_of(reinterpret_cast<const void*>(callback->f)));
}

std::string BlockBody::debug() const {
  if (const Content* content = this->content()) return "Content(" + content->debug() + ")";
  if (single()) return "SingleLayouter(" + captured().debug() + ")";
  return "MultiLayouter(" + captured().debug() + ")";
}

bool operator==(const BlockBody& a, const BlockBody& b) {
  return a.m_body.index() == b.m_body.index() && a.captured() == b.captured();
}

HintedResult<BlockBody> FromValue<BlockBody>::from_value(Value v) {
  Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
  return BlockBody(std::move(content));
}

// A callback has no script value, so it reads as `auto`; from_value accepts content alone.
Value IntoValue<BlockBody>::into_value(BlockBody v) {
  if (const Content* content = v.content()) return Value(*content);
  return Value::auto_();
}

}  // namespace runel

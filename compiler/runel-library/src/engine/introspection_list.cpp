#include "runel/library/engine/introspection_list.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace runel {

namespace {

// Appending a list of at most this many pieces copies them: a nested piece costs an allocation.
constexpr size_t kCopiedPieces = 4;
// A list that would nest deeper has its records copied instead.
constexpr uint32_t kDeepest = 64;

}  // namespace

void IntrospectionList::push(IntrospectHandle record) {
  m_pieces.push(Piece{std::move(record), nullptr});
  m_size++;
}

void IntrospectionList::append(IntrospectionList other) {
  if (other.empty()) return;
  if (empty()) {
    *this = std::move(other);
    return;
  }
  m_size += other.m_size;
  if (other.m_pieces.size() <= kCopiedPieces) {
    m_pieces.extend(other.m_pieces.as_slice());
    m_depth = std::max(m_depth, other.m_depth);
  } else if (other.m_depth >= kDeepest) {
    for (const IntrospectHandle& record : other.flat()) m_pieces.push(Piece{record, nullptr});
  } else {
    m_depth = std::max(m_depth, other.m_depth + 1);
    m_pieces.push(Piece{nullptr, std::make_shared<const IntrospectionList>(std::move(other))});
  }
}

SharedVec<IntrospectHandle> IntrospectionList::flat() const {
  SharedVec<IntrospectHandle> out;
  out.reserve(m_size);
  // Lists nest as deep as the memoised calls that made them: walked without recursion.
  struct Cursor {
    const Piece* at;
    const Piece* end;
  };
  std::vector<Cursor> stack{{m_pieces.begin(), m_pieces.end()}};
  while (!stack.empty()) {
    Cursor& top = stack.back();
    if (top.at == top.end) {
      stack.pop_back();
      continue;
    }
    const Piece& piece = *top.at++;
    if (piece.nested)
      stack.push_back({piece.nested->m_pieces.begin(), piece.nested->m_pieces.end()});
    else
      out.push(piece.record);
  }
  return out;
}

}  // namespace runel

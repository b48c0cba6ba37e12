// IntrospectionList: the questions about the layout a sink collected, in the order they were asked.
//
// A memoised body hands its records to every caller that hits it, and those hand them on in turn:
// copied record by record, an edit's layout touched each record once per level of the memo above
// it. So a list appends another list of more than a few pieces as one shared piece, and is read
// whole only by `flat`, which the rare non-converging compile and tests call. Lists nest a bounded
// depth deep, so that freeing one never recurses far. A copy costs one reference increment; any
// thread may read a list, one thread changes it at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runel/utils/shared_vec.h"

namespace runel {

// A recorded question about the layout (introspection/introspect.h), shared and immutable.
class RecordedIntrospection;
using IntrospectHandle = std::shared_ptr<const RecordedIntrospection>;

class IntrospectionList {
 public:
  void push(IntrospectHandle record);
  // `other` by value: appending a copy of this very list stays safe.
  void append(IntrospectionList other);

  // The number of records, nested ones included.
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // Every record in order.
  SharedVec<IntrospectHandle> flat() const;

 private:
  // A record of its own, or another list, shared whole.
  struct Piece {
    IntrospectHandle record;
    std::shared_ptr<const IntrospectionList> nested;
  };

  SharedVec<Piece> m_pieces;
  size_t m_size = 0;
  // How many lists deep the pieces nest: 0 while they are records alone.
  uint32_t m_depth = 0;
};

}  // namespace runel

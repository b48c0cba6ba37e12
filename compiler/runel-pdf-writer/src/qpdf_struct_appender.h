// The structure tree, the link annotations, the named destinations and the outline as text appended to the written file: qpdf spends microseconds on every
// object it holds, and a tagged document has an element for each paragraph. The file gets an
// update section with the elements and the parent tree in object streams, where the tree root
// qpdf wrote as a stand-in is replaced. Needs object streams (PDF 1.5) and a file that may hold
// binary streams. C++17 like every qpdf_* source; may throw.
#pragma once

#include <cstdint>
#include <vector>

#include "qpdf_objects.h"
#include "qpdf_structure.h"
#include "serialise.h"

class QPDF;
class QPDFWriter;

namespace runel::pdf_writer::serial {

// Before qpdf writes: the stand-in root, /MarkInfo and the pages' /StructParents. Returns the
// stand-in.
QOH prepare_appended_structure(QPDF& pdf, std::vector<QOH>& pages, const StructPlan& plan);

// The stand-ins qpdf wrote for what the update section replaces.
struct Appended {
  // The structure tree's root.
  QOH root;
  // Per page, the array of its link annotations; uninitialised for a page without links.
  std::vector<QOH> annot_arrays;
  // The tree of named destinations, uninitialised without any, and the destinations in name order.
  QOH dests;
  std::vector<const Destination*> sorted_dests;
  // The outline's root, uninitialised without an outline.
  QOH outline;
};

// After qpdf wrote `out`: the update section with the structure tree, the link annotations, the
// named destinations and the outline in place of their stand-ins.
void append_structure(QPDF& pdf, QPDFWriter& writer, const Appended& appended, const std::vector<QOH>& pages,
                      const Input& input, const StructPlan& plan, std::vector<uint8_t>& out);

}  // namespace runel::pdf_writer::serial

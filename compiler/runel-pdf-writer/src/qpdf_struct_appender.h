// The pages with their content streams, the structure tree, the link annotations, the named
// destinations and the outline as text appended to the written file: qpdf spends microseconds on
// every object it holds and copies every stream through its pipelines, and a tagged document has
// an element for each paragraph. The file gets an update section with the content streams as they
// were compressed and the other objects in object streams, where the stand-ins qpdf wrote (the page
// tree, the structure tree's root, the destinations' and the outline's) are replaced. Needs object
// streams (PDF 1.5) and a file that may hold binary streams. C++17 like every qpdf_* source; may
// throw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qpdf_objects.h"
#include "qpdf_structure.h"
#include "serialise.h"

class QPDF;
class QPDFWriter;

namespace runel::pdf_writer::serial {

// Before qpdf writes: the shared resources on the page tree qpdf holds without pages, so that they
// are written, and when `tagged` the stand-in structure root and /MarkInfo. Returns the stand-in
// root, uninitialised untagged.
QOH prepare_appended_structure(QPDF& pdf, QOH resources, bool tagged);

// The stand-ins qpdf wrote for what the update section replaces.
struct Appended {
  // The structure tree's root; uninitialised in an untagged file.
  QOH root;
  // The resources every page names.
  QOH resources;
  // The tree of named destinations, uninitialised without any, and the destinations in name order.
  QOH dests;
  std::vector<const Destination*> sorted_dests;
  // The outline's root, uninitialised without an outline.
  QOH outline;
};

// A stretch of the file whose fold_hash is known: a content stream's bytes.
struct KnownPart {
  size_t offset = 0;
  size_t size = 0;
  std::array<uint64_t, 2> hash{};
};

// After qpdf wrote `out`: the update section with the pages, the structure tree, the link
// annotations, the named destinations and the outline in place of their stand-ins.
void append_structure(QPDF& pdf, QPDFWriter& writer, const Appended& appended, const Input& input,
                      const StructPlan& plan, std::vector<uint8_t>& out, std::vector<KnownPart>& known);

}  // namespace runel::pdf_writer::serial

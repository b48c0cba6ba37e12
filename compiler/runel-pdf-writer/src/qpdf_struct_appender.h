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
#include <optional>
#include <string>
#include <string_view>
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

// The numbers qpdf gave what the update section names; 0 for what the file lacks.
struct Written {
  // The first number after qpdf's.
  uint32_t next = 1;
  uint32_t catalog = 0;
  uint32_t info = 0;
  // The stand-ins replaced: the page tree, the structure tree's root (untagged: none), the tree
  // of named destinations and the outline's root.
  uint32_t pages = 0;
  uint32_t root = 0;
  uint32_t dests = 0;
  uint32_t outline = 0;
  // The resources every page names.
  uint32_t resources = 0;
};

// After qpdf wrote: the numbers of the stand-ins (uninitialised handles for those the file lacks).
Written written_numbers(QPDF& pdf, QPDFWriter& writer, const QOH& root, const QOH& resources, const QOH& dests,
                        const QOH& outline);

// What the update section replaces, and the destinations in name order.
struct Appended {
  Written written;
  std::vector<const Destination*> sorted_dests;
};

// A stretch of the file whose fold_hash is known: a content stream's bytes.
struct KnownPart {
  size_t offset = 0;
  size_t size = 0;
  std::array<uint64_t, 2> hash{};
};

// The file as it is made. Without a sink, `bytes` holds all of it. With one, `bytes` holds all but
// the known parts (what the identifier hashes), and the sink gets the file in order as it is made;
// the last of `bytes` goes at `finish`.
struct FileOut {
  std::vector<uint8_t>& bytes;
  FileSink* sink = nullptr;
  // How much of `bytes` the sink has, and the known parts' length so far.
  size_t sent = 0;
  size_t skipped = 0;

  // Where the next byte goes in the file.
  size_t offset() const { return bytes.size() + skipped; }
  // The part's bytes at `offset()`, recorded in `known`.
  void add_known(std::string_view data, const std::array<uint64_t, 2>& hash, std::vector<KnownPart>& known);
  // With a sink: the rest of `bytes`, and again the stretches at `patched` (offsets into `bytes`,
  // `size` long each) that changed after they were sent.
  void finish(const std::vector<KnownPart>& known, const std::vector<size_t>& patched, size_t size);
};

// After what qpdf wrote in `out.bytes`: the update section with the pages, the structure tree, the
// link annotations, the named destinations and the outline in place of their stand-ins; or, when
// they hold a name the file's version lacks, what that is.
std::optional<std::string> append_structure(const Appended& appended, const Input& input, const StructPlan& plan,
                                            FileOut& out, std::vector<KnownPart>& known);

}  // namespace runel::pdf_writer::serial

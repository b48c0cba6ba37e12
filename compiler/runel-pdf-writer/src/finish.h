// What finishing a document shares between its sources: finish.cpp puts the file together from
// the fonts' subsets (finish_fonts.cpp), the streams compressed on the pool (finish_streams.cpp),
// the flattened structure tree (finish_tags.cpp) and the metadata (finish_metadata.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runel/utils/result.h"
#include "serialise.h"
#include "state.h"

namespace runel::pdf_writer {

// D:YYYYMMDDHHmmSS+HH'mm' for the information dictionary, or YYYY-MM-DDTHH:mm:SS+HH:mm for XMP,
// as far as the date goes.
std::string format_date(const Date& d, bool pdf);
// The packet in UTF-8, or in ASCII with references (and the begin mark empty, which also says UTF-8).
std::string xmp_packet(const Metadata& m, const Settings& settings);

struct Subset {
  // Keeps the font, and with it the address in the key, alive while the entry is cached.
  FontRef font;
  Result<std::vector<uint8_t>, std::string> file;
  bool deflated = false;
  // fold_hash of the file's bytes, which key what qpdf writes of the file.
  std::array<uint64_t, 2> hash{};
};

// PDF 1.4 and 1.5 know CFF outlines only bare (FontFile3 /CIDFontType0C); OpenType-wrapped ones
// came with PDF 1.6.
inline bool bare_cff(const Settings& s) { return s.version < 2; }
// The font's subset, kept between documents.
std::shared_ptr<const Subset> cached_subset(const FontUse& use, bool deflate, bool bare);
std::string to_unicode(const FontUse& use);
// The subset tag names the glyph set, so that different subsets of one face get different names.
std::string tagged_name(const FontUse& use);

// `shared`: records that later files may be written from, which their generation tells.
std::shared_ptr<const serial::StructureRecords> flatten_tags(TagTree tree, bool shared);

// Most of an edit's pages and fonts come out as before, so their compressed bytes and subsets are
// kept between documents. A stream zlib fails on is written uncompressed.
using Deflated = std::shared_ptr<const PackedBytes>;

// What a document compresses and subsets, each made on the pool before the file is put together:
// a cold export's deflates and subsets are a third of it, and each depends on its own input alone,
// so the bytes are the same on any number of threads. A warm export only looks them up.
struct Encoded {
  std::vector<std::shared_ptr<const Subset>> subsets;
  std::vector<Deflated> pages;
  std::vector<Deflated> forms;
  // Null for shading patterns, which have no content.
  std::vector<Deflated> patterns;
};

inline bool deflates(const Settings& s) { return s.compress && !s.ascii_compatible && !s.pretty && s.version != 0; }
// A stream's compressed bytes, kept between documents.
Deflated deflated_stream(std::string_view data);
// The structure's object streams by what their objects are made of: an edit changes one or two.
std::shared_ptr<const serial::PackedStream> kept_stream(std::array<uint64_t, 2> key,
                                                        const std::function<serial::PackedStream()>& make);
// Waits for what `start_encoding` left running on the pool and takes it.
Encoded take_encoding(Document::State& state);

}  // namespace runel::pdf_writer

// The key of what qpdf writes of an appended file: everything that goes into its objects, and
// nothing of the pages' content, links, structure, destinations or outline, which are appended.
#include <cstring>
#include <type_traits>

#include "serialise.h"

namespace runel::pdf_writer::serial {

namespace {

// Gathers the fields as one run of bytes, hashed once at the end. Variable parts carry their
// length or a presence flag, so different fields cannot run together into the same bytes.
class KeyWriter {
 public:
  template <typename T>
  void value(const T& v) {
    // Keeps out types that own memory, whose bytes would be pointers and not content. It lets
    // padding through, so structs with gaps go field by field.
    static_assert(std::is_trivially_copyable_v<T>);
    const char* bytes = reinterpret_cast<const char*>(&v);
    m_bytes.append(bytes, sizeof v);
  }
  void text(std::string_view s) {
    // The length first: "ab" then "c" would otherwise give the same bytes as "a" then "bc".
    value(s.size());
    m_bytes.append(s);
  }
  void bytes(const uint8_t* data, size_t size) { text(std::string_view(reinterpret_cast<const char*>(data), size)); }
  void maybe(const std::optional<std::string>& s) {
    // The flag keeps an absent string apart from an empty one, which writes true and a length of
    // 0.
    value(s.has_value());
    if (s) text(*s);
  }
  void texts(const std::vector<std::string>& items) {
    value(items.size());
    for (const std::string& item : items) text(item);
  }
  // Pairs field by field: neither padding nor std::pair's copy is trivial.
  template <typename A, typename B>
  void pairs(const std::vector<std::pair<A, B>>& items) {
    value(items.size());
    for (const auto& [a, b] : items) {
      value(a);
      value(b);
    }
  }
  std::array<uint64_t, 2> finish() const { return fold_hash(m_bytes); }

 private:
  std::string m_bytes;
};

}  // namespace

// Returns no key when the input has images, PDFs or files. A field that shapes the head has to be
// written here, or two different heads would share a key.
std::optional<std::array<uint64_t, 2>> qpdf_head_key(const Input& input) {
  // Images, embedded PDFs and files make the head large, and hashing them costs what writing does.
  if (!input.images.empty() || !input.pdfs.empty() || !input.pdf_pages.empty() || !input.files.empty())
    return std::nullopt;
  KeyWriter k;
  k.value(input.version);
  k.value(input.ua);
  k.value(input.pdfa);
  k.value(input.compress);
  k.value(input.ascii_compatible);
  k.value(input.pretty);
  // Only whether it is set counts.
  k.value(static_cast<bool>(input.deflate));
  k.maybe(input.document_id);
  k.bytes(input.gray_profile.data(), input.gray_profile.size());
  k.bytes(input.srgb_profile.data(), input.srgb_profile.size());
  k.value(input.cmyk_profile.has_value());
  if (input.cmyk_profile) k.bytes(input.cmyk_profile->data(), input.cmyk_profile->size());
  k.value(input.gray);
  k.value(input.srgb);
  k.value(input.cmyk);
  // Each list writes its count first, so that an entry cannot pass for the start of the next list.
  k.value(input.fonts.size());
  for (const Font& f : input.fonts) {
    k.text(f.name);
    k.value(f.cff);
    k.value(f.bare);
    k.value(f.italic);
    k.value(f.bbox);
    k.value(f.ascent);
    k.value(f.descent);
    k.value(f.cap_height);
    std::string_view file = f.file ? std::string_view(reinterpret_cast<const char*>(f.file->data()), f.file->size())
                                   : std::string_view();
    k.value(file.size());
    // The file enters as its size and hash, not its bytes. A hash already at hand spares reading
    // the whole file again; it has to be the `fold_hash` of the same bytes, or one font would get
    // two keys.
    k.value(f.file_hash ? *f.file_hash : fold_hash(file));
    k.value(f.deflated);
    k.pairs(f.advances);
    k.text(f.to_unicode);
  }
  k.pairs(input.opacities);
  k.value(input.separations.size());
  for (const Separation& s : input.separations) {
    k.value(s.all);
    k.text(s.name);
    k.value(s.space);
    k.value(s.components);
  }
  k.value(input.forms.size());
  for (const Form& f : input.forms) {
    k.value(f.bbox);
    k.value(f.group);
    // Unlike the pages' content, a form's goes in whole, so an edit inside a form changes the key.
    k.text(f.content);
    k.value(f.deflated);
  }
  k.value(input.shadings.size());
  for (const Shading& s : input.shadings) {
    k.value(s.type);
    k.value(s.gray);
    k.value(s.extend);
    k.value(s.coords);
    k.pairs(s.stops);
  }
  k.value(input.patterns.size());
  for (const Pattern& p : input.patterns) {
    k.value(p.tiling);
    k.value(p.shading);
    k.value(p.matrix);
    k.value(p.bbox);
    k.value(p.xstep);
    k.value(p.ystep);
    k.text(p.content);
    k.value(p.deflated);
  }
  k.value(input.soft_masks.size());
  for (const SoftMask& m : input.soft_masks) {
    k.value(m.form);
    k.value(m.luminosity);
  }
  // The pages' labels make the catalogue's label tree.
  k.value(input.pages.size());
  // Unlabelled pages still write their flag, so the position of a label counts: moving it from
  // page 2 to page 3 changes the key.
  for (const Page& p : input.pages) {
    k.value(p.label.has_value());
    if (!p.label) continue;
    k.value(p.label->style);
    k.text(p.label->prefix);
    // The flag tells a label without a start from one that starts at 0.
    k.value(p.label->start.has_value());
    k.value(p.label->start.value_or(0));
  }
  // Of the destinations and the outline, only their stand-ins.
  k.value(input.dests.empty());
  // The first entry added changes the key; a second one does not.
  k.value(input.outline.empty());
  k.value(input.tagged);
  k.maybe(input.title);
  k.texts(input.authors);
  k.maybe(input.description);
  k.texts(input.keywords);
  k.maybe(input.creator);
  k.maybe(input.language);
  k.value(input.right_to_left);
  k.maybe(input.creation_date);
  k.text(input.xmp);
  return k.finish();
}

}  // namespace runel::pdf_writer::serial

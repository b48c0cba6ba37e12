// The structure tree as it is written: each node with its structure type named, and the role map
// of the types PDF 1.7 lacks.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <oneapi/tbb/parallel_for.h>

#include "finish.h"
#include "runel/memo/release.h"

namespace runel::pdf_writer {

namespace {

const char* struct_type(StructKind kind) {
  static const char* const names[] = {
      "/Part",   "/Art",     "/Sect",  "/Div",       "/BlockQuote", "/Caption",   "/TOC",      "/TOCI",  "/Index", "/P",
      "/H",      "/L",       "/LI",    "/Lbl",       "/LBody",      "/Table",     "/TR",       "/TH",    "/TD",    "/THead",
      "/TBody",  "/TFoot",   "/Span",  "/Quote",     "/Note",       "/Reference", "/BibEntry", "/Code",  "/Link",  "/Annot",
      "/Figure", "/Formula", "/Form",  "/NonStruct", "/Span",       "/P",         "/Title",    "/Strong", "/Em"};
  return names[static_cast<size_t>(kind)];
}

// "/H1", "/H2", ...: kept for the process, as records name their types without owning them.
std::string_view heading_type(uint16_t level) {
  static const char* const common[] = {"/H1", "/H2", "/H3", "/H4", "/H5", "/H6"};
  if (level >= 1 && level <= 6) return common[level - 1];
  static std::mutex mutex;
  static auto* deep = new std::map<uint16_t, std::string>();
  std::lock_guard lock(mutex);
  std::string& name = (*deep)[level];
  if (name.empty()) name = "/H" + std::to_string(level);
  return name;
}

// The name of an attribute's value among `names`: the last one for a value past them.
template <size_t N>
const char* name_of(const char* const (&names)[N], uint8_t value) {
  return names[std::min<size_t>(value, N - 1)];
}

// The node with its structure type named; its attributes go to `extra` when it has any.
// `deep_headings` gathers the levels past 6, and `extra_roles` whether it needs the role map.
bool plain_node(TagNode& n, serial::StructNode& out, serial::StructExtra& x, std::vector<uint16_t>& deep_headings,
                bool& extra_roles) {
  out.leaf = n.leaf;
  out.page = n.content.page;
  out.mcid = n.content.mcid;
  if (n.leaf && n.annotation) {
    out.page = n.annotation->page;
    out.annot = n.annotation->index;
  }
  out.set_location(n.location);
  out.children = std::move(n.children);
  if (n.leaf) return false;
  out.type = struct_type(n.kind);
  if (n.kind == StructKind::Hn) {
    uint16_t level = std::max<uint16_t>(n.level, 1);
    out.type = heading_type(level);
    if (level > 6 && std::find(deep_headings.begin(), deep_headings.end(), level) == deep_headings.end())
      deep_headings.push_back(level);
  }
  extra_roles = extra_roles || n.kind == StructKind::Strong || n.kind == StructKind::Em || n.kind == StructKind::Title;
  out.lang = std::move(n.lang);
  if (!n.attrs.has_value()) return false;
  StructAttrs& a = *n.attrs;
  out.placement_block = a.placement_block;
  if (!a.alt && !a.title && !a.bbox && !a.list_numbering && !a.line_height && !a.baseline_shift &&
      !a.background_color && !a.decoration_type && !a.decoration_color && !a.decoration_thickness && !a.table_scope &&
      !a.table_headers && !a.row_span && !a.col_span && !a.summary && !a.border_style && !a.border_thickness &&
      !a.border_color && !a.id)
    return false;
  x.alt = std::move(a.alt);
  x.title = std::move(a.title);
  x.bbox = a.bbox;
  static const char* const numberings[] = {"/None", "/Circle", "/Decimal"};
  if (a.list_numbering) x.list_numbering = name_of(numberings, *a.list_numbering);
  x.line_height = a.line_height;
  x.baseline_shift = a.baseline_shift;
  x.background_color = a.background_color;
  static const char* const decorations[] = {"/Underline", "/Overline", "/LineThrough"};
  if (a.decoration_type) x.decoration_type = name_of(decorations, *a.decoration_type);
  x.decoration_color = a.decoration_color;
  x.decoration_thickness = a.decoration_thickness;
  x.table_scope = a.table_scope;
  x.table_headers = std::move(a.table_headers);
  x.row_span = a.row_span;
  x.col_span = a.col_span;
  x.summary = std::move(a.summary);
  x.border_style = a.border_style;
  x.border_thickness = a.border_thickness;
  x.border_color = a.border_color;
  x.id = std::move(a.id);
  return true;
}

// The tree with its structure types named, and the role map of the types PDF 1.7 lacks. Each node
// depends on itself alone, so stretches of them are made on the pool (a cold export of 1000
// sections spent 30 ms on this one thread), and their attributes are numbered in node order after.
// Each plain node is made in the place of its tree node: the two lists were the export's peak.
void plain_tags(TagTree& tree, serial::StructureRecords& input) {
  static_assert(sizeof(serial::StructNode) == sizeof(TagNode) && alignof(serial::StructNode) == alignof(TagNode));
  static_assert(sizeof(void*) != 8 || sizeof(TagNode) == 80, "a node of 80 bytes, 8 of them padding no more");
  const size_t n = tree.nodes.size();
  // With the Document element at the end.
  if (tree.nodes.capacity() < n + 1) tree.nodes.reserve(n + 1);
  TagNode* storage = tree.nodes.data();
  struct Stretch {
    std::vector<std::pair<uint32_t, serial::StructExtra>> extras;
    std::vector<uint32_t> named;
    std::vector<uint16_t> deep_headings;
    bool extra_roles = false;
  };
  constexpr size_t kStretch = 4096;
  std::vector<Stretch> stretches((n + kStretch - 1) / kStretch);
  tbb::parallel_for(size_t{0}, stretches.size(), [&](size_t k) {
    Stretch& stretch = stretches[k];
    serial::StructExtra x;
    for (size_t i = k * kStretch, end = std::min(n, i + kStretch); i < end; ++i) {
      TagNode node = std::move(storage[i]);
      storage[i].~TagNode();
      auto* out = ::new (static_cast<void*>(storage + i)) serial::StructNode();
      if (plain_node(node, *out, x, stretch.deep_headings, stretch.extra_roles)) {
        if (x.id) stretch.named.push_back(static_cast<uint32_t>(i));
        stretch.extras.emplace_back(static_cast<uint32_t>(i), std::move(x));
        x = serial::StructExtra();
      }
    }
  });
  // The plain list takes the storage over with the nodes made in it, and the tree lets it go.
  NodeHandover& handover = node_handover();
  handover.give = storage;
  handover.give_bytes = tree.nodes.capacity() * sizeof(TagNode);
  handover.in_place = true;
  input.nodes.reserve(n + 1);
  input.nodes.resize(n);
  handover.keep = storage;
  TagNodes().swap(tree.nodes);
  handover = NodeHandover();
  bool extra_roles = false;
  std::vector<uint16_t> deep_headings;
  size_t extras = 0;
  for (const Stretch& stretch : stretches) extras += stretch.extras.size();
  input.extras.reserve(extras);
  for (Stretch& stretch : stretches) {
    for (auto& [node, x] : stretch.extras) {
      input.nodes[node].extra = static_cast<uint32_t>(input.extras.size());
      input.extras.push_back(std::move(x));
    }
    input.named.insert(input.named.end(), stretch.named.begin(), stretch.named.end());
    extra_roles = extra_roles || stretch.extra_roles;
    for (uint16_t level : stretch.deep_headings)
      if (std::find(deep_headings.begin(), deep_headings.end(), level) == deep_headings.end())
        deep_headings.push_back(level);
  }
  // One Document element holds the top-level elements, so readers find a single root.
  input.roots.push_back(static_cast<uint32_t>(input.nodes.size()));
  serial::StructNode& document = input.nodes.emplace_back();
  document.type = "/Document";
  document.children = std::move(tree.roots);
  if (extra_roles) {
    input.role_map.emplace_back("/Strong", "/Span");
    input.role_map.emplace_back("/Em", "/Span");
    input.role_map.emplace_back("/Title", "/P");
  }
  std::sort(deep_headings.begin(), deep_headings.end());
  for (uint16_t level : deep_headings) input.role_map.emplace_back("/H" + std::to_string(level), "/H6");
}

}  // namespace

NodeHandover& node_handover() {
  thread_local NodeHandover handover;
  return handover;
}

std::shared_ptr<const serial::StructureRecords> flatten_tags(TagTree tree, bool shared) {
  auto records = std::make_shared<serial::StructureRecords>();
  plain_tags(tree, *records);
  if (shared) records->generation = serial::next_generation();
  // Its nodes handed what they own to the plain ones; the rest is read no more.
  memo::release_later(memo::Dropped{std::make_shared<const TagTree>(std::move(tree))});
  return records;
}

std::shared_ptr<const serial::StructureRecords> flatten_tag_tree(TagTree tree) { return flatten_tags(std::move(tree), true); }

}  // namespace runel::pdf_writer

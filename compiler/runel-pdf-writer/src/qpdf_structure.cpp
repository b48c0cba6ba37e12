/*
 * Checks a document's tag tree against its pages, then builds the PDF structure tree from it as
 * qpdf objects. plan_structure walks the nodes from the roots and fills a StructPlan with each
 * reached node's parent, the owners of marked content and annotations, and the parent tree keys;
 * it touches no PDF object, so a bad tree is reported as a failure Output. write_structure relies
 * on a plan that succeeded: it indexes nodes, pages and annotations without checking them again.
 * element_ids also reads the plan, to leave out nodes that were not reached.
 */
#include "qpdf_structure.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <atomic>
#include <array>

#include "versions.h"

namespace runel::pdf_writer::serial {

namespace {

// An empty location means the failure has no place in the source to point at, as with the tree
// root.
Output tag_failure(Output::Failure kind, std::optional<uint64_t> location) {
  Output out;
  out.failure = kind;
  out.location = location;
  return out;
}

// Bytes become the 0 to 1 components PDF expects, so 51 gives 0.2 and 255 gives 1.
QOH rgb(const std::array<uint8_t, 3>& c) {
  QOH a = QOH::newArray();
  for (uint8_t v : c) a.appendItem(real(static_cast<float>(v) / 255.0f));
  return a;
}

}  // namespace

// An index past the end of the extras means the node has none. The shared empty record is static,
// so the returned reference stays valid in that case too.
const StructExtra& extras_of(const Input& input, const StructNode& node) {
  static const StructExtra none;
  return node.extra < input.tags().extras.size() ? input.tags().extras[node.extra] : none;
}

// Values above 2 are clamped to the last name, so 7 gives /Dashed instead of reading past the
// table.
const char* border_style_name(uint8_t style) {
  static const char* const names[] = {"/None", "/Solid", "/Dashed"};
  return names[std::min<uint8_t>(style, 2)];
}

const char* scope_name(uint8_t scope) {
  static const char* const names[] = {"/Both", "/Column", "/Row"};
  return names[std::min<uint8_t>(scope, 2)];
}

// The returned views point into the input's extras, so the input must outlive them and stay
// unchanged. plan.parent must already be filled for the nodes.
std::vector<std::pair<std::string_view, uint32_t>> element_ids(const Input& input, const StructPlan& plan) {
  std::vector<std::pair<std::string_view, uint32_t>> ids;
  const StructureRecords& tags = input.tags();
  const std::vector<StructExtra>& extras = tags.extras;
  // The reached elements are those with a parent. Flattened records list the few nodes with an ID;
  // others are read in node order, where the order they were reached in jumps about (10 M
  // instructions of a cold export of 1000 sections), and not at all when no record holds an ID.
  // The sort makes the order they are found in irrelevant.
  auto take = [&](uint32_t i) {
    const StructNode& n = tags.nodes[i];
    // Leaves are marked content or annotations and never become elements, so an ID on one is
    // ignored.
    if (n.leaf || n.extra >= extras.size() || plan.parent[i] == kUnreached) return;
    if (const std::optional<std::string>& id = extras[n.extra].id) ids.emplace_back(*id, i);
  };
  if (!tags.named.empty()) {
    for (uint32_t i : tags.named)
      if (i < tags.nodes.size()) take(i);
  } else if (std::any_of(extras.begin(), extras.end(), [](const StructExtra& x) { return x.id.has_value(); })) {
    for (uint32_t i = 0; i < tags.nodes.size(); ++i) take(i);
  }
  // A name tree lists its keys in byte order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Elements are visited in the order they are reached, so a child listed before its parent is
// still attached.
uint64_t next_generation() {
  // Counting starts at 0 and the result is one more, so the first caller gets 1. Relaxed order is
  // enough because callers need distinct numbers, not ordering of other memory.
  static std::atomic<uint64_t> count{0};
  return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Returns nothing on success and the failure otherwise, in which case the plan is only partly
// filled. plan.order has to come in empty, since it is appended to here and also drives the walk.
std::optional<Output> plan_structure(const Input& input, StructPlan& plan) {
  const auto& nodes = input.tags().nodes;
  plan.parent.assign(nodes.size(), kUnreached);
  plan.page.assign(nodes.size(), kUnreached);
  plan.owners.resize(input.pages.size());
  plan.annot_owners.resize(input.pages.size());
  plan.annot_keys.resize(input.pages.size());
  for (size_t p = 0; p < input.pages.size(); ++p) {
    // One slot for each marked content number of the page, so the slot index is the number itself.
    plan.owners[p].assign(input.pages[p].mcids, kUnreached);
    plan.annot_owners[p].assign(input.pages[p].links.size(), kUnreached);
  }
  // Asked only once attaching fails.
  auto location_of = [&](uint32_t node) -> std::optional<uint64_t> {
    if (node == kTreeRoot) return std::nullopt;
    return input.location_of ? input.location_of(node) : nodes[node].location();
  };
  // Claims the children for `parent`: elements are queued in plan.order, leaves are entered in the
  // owner tables. The first bad child ends it.
  auto attach = [&](uint32_t parent, const std::vector<uint32_t>& children) -> std::optional<Output> {
    auto failure = [&](Output::Failure kind) { return tag_failure(kind, location_of(parent)); };
    // Marked content of one page is named by its number alone, the page set once on the element.
    std::optional<uint32_t> page;
    // The tree root never gets a page, so marked content directly under it has to name its page
    // itself.
    bool one_page = parent != kTreeRoot;
    for (uint32_t c : children) {
      // A child out of range is passed over here because the loop below reports it.
      if (c >= nodes.size() || !nodes[c].leaf) continue;
      if (page && *page != nodes[c].page) one_page = false;
      page = nodes[c].page;
    }
    // Leaves on pages 2, 2 set the parent's page to 2; leaves on pages 2, 3 leave it unset. Child
    // elements do not count.
    if (one_page && page && *page < input.pages.size()) plan.page[parent] = *page;
    for (uint32_t c : children) {
      // A node that already has a parent is refused, which also stops cycles: an element listing
      // itself or an ancestor finds that node claimed, so the walk ends.
      if (c >= nodes.size() || plan.parent[c] != kUnreached)
        return failure(Output::Failure::DuplicateTagId);
      plan.parent[c] = parent;
      const StructNode& n = nodes[c];
      if (!n.leaf) {
        plan.order.push_back(c);
        continue;
      }
      // UINT32_MAX marks a leaf as marked content; another value is the index of a link on its
      // page.
      if (n.annot != UINT32_MAX) {
        // The page is tested first, since it indexes the table whose size is tested next.
        if (n.page >= input.pages.size() || n.annot >= plan.annot_owners[n.page].size())
          return failure(Output::Failure::UnknownTagId);
        if (plan.annot_owners[n.page][n.annot] != kUnreached)
          return failure(Output::Failure::DuplicateTagId);
        plan.annot_owners[n.page][n.annot] = parent;
        continue;
      }
      if (n.page >= input.pages.size() || n.mcid >= plan.owners[n.page].size())
        return failure(Output::Failure::UnknownTagId);
      if (plan.owners[n.page][n.mcid] != kUnreached) return failure(Output::Failure::DuplicateTagId);
      plan.owners[n.page][n.mcid] = parent;
    }
    return std::nullopt;
  };
  if (auto e = attach(kTreeRoot, input.tags().roots)) return e;
  // plan.order grows while it is walked, giving breadth-first order. An index is used because
  // push_back may move the storage and would invalidate iterators.
  for (size_t k = 0; k < plan.order.size(); ++k) {
    uint32_t i = plan.order[k];
    if (auto e = attach(i, nodes[i].children)) return e;
  }
  // Keys below the page count belong to the pages, annotations follow. With 3 pages and owned
  // links on pages 0 and 2, those links get keys 3 and 4; a link without an owner uses up no key.
  plan.next_key = static_cast<uint32_t>(input.pages.size());
  for (size_t p = 0; p < input.pages.size(); ++p) {
    plan.annot_keys[p].assign(plan.annot_owners[p].size(), kUnreached);
    for (size_t i = 0; i < plan.annot_owners[p].size(); ++i)
      if (plan.annot_owners[p][i] != kUnreached) plan.annot_keys[p][i] = plan.next_key++;
  }
  return std::nullopt;
}

namespace {

// The attributes an older file cannot hold are left out: readers lose no content with them.
void drop_newer(QOH dict, const Input& input) {
  // getKeys returns a copy, so removing while looping is fine. The handle shares its dictionary
  // with the caller, who sees the removals. The leading slash is cut off before the lookup.
  for (const std::string& key : dict.getKeys())
    if (!allows(input.version, input.pdfa, std::string_view(key).substr(1))) dict.removeKey(key);
}

}  // namespace

// `pages` and `annots` must run parallel to input.pages and its links. Elements are created first
// and linked in a second pass, because a link needs the handles of both ends.
void write_structure(QPDF& pdf, std::vector<QOH>& pages, const std::vector<std::vector<QOH>>& annots,
                     const Input& input, const StructPlan& plan) {
  const auto& nodes = input.tags().nodes;
  QOH root = QOH::newDictionary();
  root.replaceKey("/Type", QOH::newName("/StructTreeRoot"));
  root = pdf.makeIndirectObject(root);

  // Indexed by node, not by position in plan.order; entries of leaves and unreached nodes stay
  // uninitialised.
  std::vector<QOH> elems(nodes.size());
  for (uint32_t i : plan.order) {
    const StructNode& n = nodes[i];
    const StructExtra& x = extras_of(input, n);
    QOH e = QOH::newDictionary();
    e.replaceKey("/S", QOH::newName(std::string(n.type)));
    if (x.title) e.replaceKey("/T", text_string(*x.title));
    if (x.alt) e.replaceKey("/Alt", text_string(*x.alt));
    if (n.lang) e.replaceKey("/Lang", text_string(*n.lang));
    QOH layout = QOH::newDictionary();
    if (n.placement_block) layout.replaceKey("/Placement", QOH::newName("/Block"));
    if (x.bbox && x.bbox->first < pages.size()) {
      const auto& b = x.bbox->second;
      float h = input.pages[x.bbox->first].height;
      // The box is measured from the top of the page, PDF from the bottom, so top and bottom swap.
      // On a page 800 high, a box from y 100 to 150 becomes 650 to 700.
      layout.replaceKey("/BBox", rect(b[0], h - b[3], b[2], h - b[1]));
    }
    if (x.line_height) layout.replaceKey("/LineHeight", real(*x.line_height));
    if (x.baseline_shift) layout.replaceKey("/BaselineShift", real(*x.baseline_shift));
    if (x.background_color) layout.replaceKey("/BackgroundColor", rgb(*x.background_color));
    if (x.decoration_type) layout.replaceKey("/TextDecorationType", QOH::newName(*x.decoration_type));
    if (x.decoration_color) layout.replaceKey("/TextDecorationColor", rgb(*x.decoration_color));
    if (x.decoration_thickness) layout.replaceKey("/TextDecorationThickness", real(*x.decoration_thickness));
    if (x.border_style) {
      QOH a = QOH::newArray();
      for (uint8_t v : *x.border_style) a.appendItem(QOH::newName(border_style_name(v)));
      layout.replaceKey("/BorderStyle", a);
    }
    if (x.border_thickness) {
      QOH a = QOH::newArray();
      for (float v : *x.border_thickness) a.appendItem(real(v));
      layout.replaceKey("/BorderThickness", a);
    }
    if (x.border_color) {
      QOH a = QOH::newArray();
      for (const auto& c : *x.border_color) a.appendItem(rgb(c));
      layout.replaceKey("/BorderColor", a);
    }
    // Must come before /O is added, so that a layout whose attributes were all dropped is empty
    // and gets left out.
    drop_newer(layout, input);
    QOH attrs = QOH::newArray();
    if (!layout.getKeys().empty()) {
      layout.replaceKey("/O", QOH::newName("/Layout"));
      attrs.appendItem(layout);
    }
    if (x.list_numbering) {
      QOH list = QOH::newDictionary();
      list.replaceKey("/O", QOH::newName("/List"));
      list.replaceKey("/ListNumbering", QOH::newName(*x.list_numbering));
      attrs.appendItem(list);
    }
    if (x.has_table()) {
      QOH table = QOH::newDictionary();
      table.replaceKey("/O", QOH::newName("/Table"));
      if (x.table_scope) table.replaceKey("/Scope", QOH::newName(scope_name(*x.table_scope)));
      if (x.table_headers) {
        QOH a = QOH::newArray();
        for (const std::string& h : *x.table_headers) a.appendItem(text_string(h));
        table.replaceKey("/Headers", a);
      }
      if (x.row_span) table.replaceKey("/RowSpan", QOH::newInteger(*x.row_span));
      if (x.col_span) table.replaceKey("/ColSpan", QOH::newInteger(*x.col_span));
      if (x.summary) table.replaceKey("/Summary", text_string(*x.summary));
      drop_newer(table, input);
      // /O is already in the table, so a size of 1 means no attribute survived.
      if (table.getKeys().size() > 1) attrs.appendItem(table);
    }
    if (x.id) e.replaceKey("/ID", text_string(*x.id));
    // A single attribute dictionary is written directly, without an array around it.
    if (attrs.getArrayNItems() == 1)
      e.replaceKey("/A", attrs.getArrayItem(0));
    else if (attrs.getArrayNItems() > 1)
      e.replaceKey("/A", attrs);
    elems[i] = pdf.makeIndirectObject(e);
  }

  auto handle = [&](uint32_t node) { return node == kTreeRoot ? root : elems[node]; };
  auto attach = [&](uint32_t parent, const std::vector<uint32_t>& children) {
    QOH target = handle(parent);
    bool one_page = parent != kTreeRoot && plan.page[parent] != kUnreached;
    if (one_page) target.replaceKey("/Pg", pages[plan.page[parent]]);
    QOH kids = QOH::newArray();
    for (uint32_t c : children) {
      const StructNode& n = nodes[c];
      if (!n.leaf) {
        elems[c].replaceKey("/P", target);
        kids.appendItem(elems[c]);
        continue;
      }
      if (n.annot != UINT32_MAX) {
        const QOH& annot = annots[n.page][n.annot];
        // An uninitialised handle stands for an annotation that was not written, so the element
        // gets no reference to it.
        if (!annot.isInitialized()) continue;
        QOH objr = QOH::newDictionary();
        objr.replaceKey("/Type", QOH::newName("/OBJR"));
        objr.replaceKey("/Pg", pages[n.page]);
        objr.replaceKey("/Obj", annot);
        kids.appendItem(objr);
        continue;
      }
      // The number suffices because /Pg on the element supplies the page; otherwise a reference
      // dictionary carries both.
      if (one_page) {
        kids.appendItem(QOH::newInteger(n.mcid));
        continue;
      }
      QOH mcr = QOH::newDictionary();
      mcr.replaceKey("/Type", QOH::newName("/MCR"));
      mcr.replaceKey("/Pg", pages[n.page]);
      mcr.replaceKey("/MCID", QOH::newInteger(n.mcid));
      kids.appendItem(mcr);
    }
    // An element without kids gets no /K at all.
    if (kids.getArrayNItems() == 1)
      target.replaceKey("/K", kids.getArrayItem(0));
    else if (kids.getArrayNItems() > 0)
      target.replaceKey("/K", kids);
  };
  attach(kTreeRoot, input.tags().roots);
  for (uint32_t i : plan.order) attach(i, nodes[i].children);

  QOH nums = QOH::newArray();
  for (size_t p = 0; p < pages.size(); ++p) {
    // Skipping a page leaves a gap in the keys, which a number tree permits; the other pages keep
    // their index as key.
    if (plan.owners[p].empty()) continue;
    QOH list = QOH::newArray();
    // A sequence no element claims has no parent.
    for (uint32_t owner : plan.owners[p]) list.appendItem(owner == kUnreached ? QOH::newNull() : handle(owner));
    // This key must equal the one put into `nums`, as a reader goes from the page's content to its
    // elements through it. The list is then indexed by marked content number, so owners A, none, B
    // give [A null B].
    pages[p].replaceKey("/StructParents", QOH::newInteger(static_cast<long long>(p)));
    nums.appendItem(QOH::newInteger(static_cast<long long>(p)));
    nums.appendItem(pdf.makeIndirectObject(list));
  }
  // An annotation's key names its element directly.
  for (size_t p = 0; p < pages.size(); ++p)
    for (size_t i = 0; i < plan.annot_keys[p].size(); ++i) {
      // Keys were handed out in this same page and link order, after the pages' keys, so `nums`
      // stays ascending as a number tree requires.
      if (plan.annot_keys[p][i] == kUnreached) continue;
      nums.appendItem(QOH::newInteger(plan.annot_keys[p][i]));
      nums.appendItem(handle(plan.annot_owners[p][i]));
    }
  QOH parent_tree = QOH::newDictionary();
  parent_tree.replaceKey("/Nums", nums);
  root.replaceKey("/ParentTree", pdf.makeIndirectObject(parent_tree));
  root.replaceKey("/ParentTreeNextKey", QOH::newInteger(plan.next_key));
  std::vector<std::pair<std::string_view, uint32_t>> ids = element_ids(input, plan);
  if (!ids.empty()) {
    QOH names = QOH::newArray();
    for (const auto& [id, node] : ids) {
      names.appendItem(text_string(std::string(id)));
      names.appendItem(elems[node]);
    }
    QOH tree = QOH::newDictionary();
    tree.replaceKey("/Names", names);
    root.replaceKey("/IDTree", tree);
  }
  if (!input.tags().role_map.empty()) {
    QOH roles = QOH::newDictionary();
    for (const auto& [from, to] : input.tags().role_map) roles.replaceKey(from, QOH::newName(to));
    root.replaceKey("/RoleMap", roles);
  }
  QOH catalog = pdf.getRoot();
  catalog.replaceKey("/StructTreeRoot", root);
  catalog.replaceKey("/MarkInfo", QOH::parse("<< /Marked true >>"));
}

}  // namespace runel::pdf_writer::serial

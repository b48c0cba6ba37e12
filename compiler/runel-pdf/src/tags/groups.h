// The tag tree of tagged output: a flat, append-only table of groups addressed by 32-bit numbers,
// the builder's records that the drawing pass replays, and the tagging state that owns them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/location.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/lang.h"
#include "runel/pdf/standards.h"
#include "runel/pdf_writer/document.h"
#include "tags/context/mod.h"

namespace runel::pdf_export::tags {

namespace pw = ::runel::pdf_writer;

constexpr uint32_t kNone = UINT32_MAX;

enum class GroupKind : uint8_t {
  Root, Artifact, Located, PlacedElsewhere, Outline, OutlineEntry, Table, TableCell, Grid, GridCell, List,
  ListItemLabel, ListItemBody, TermsItemLabel, TermsItemBody, BibEntry, FigureWrapper, Figure, FigureCaption,
  Image, Equation, Link, CodeBlock, CodeBlockLine, Paragraph, TextAttr, Transparent, StandardTag,
};

// The sub-kinds of a text attribute source.
enum class AttrSource : uint8_t { Strong, Emph, Super, Sub, Highlight, Underline, Overline, Strike };

// Whether structure elements of the kind carry a language.
bool has_lang_slot(GroupKind kind);

struct Decoration {
  std::optional<float> thickness;
  std::optional<std::array<uint8_t, 3>> color;
  // 0 underline, 1 overline, 2 line-through.
  uint8_t type = 0;
  friend bool operator==(const Decoration&, const Decoration&) = default;
};

struct Script {
  float line_height = 0;
  float baseline_shift = 0;
  friend bool operator==(const Script&, const Script&) = default;
};

// The layout attributes a run of text shares. Floats compare as numbers: NaN equals nothing.
struct TextAttrs {
  std::optional<Decoration> decoration;
  std::optional<Script> script;
  std::optional<std::array<uint8_t, 3>> background;
  bool strong = false;
  bool emph = false;
  bool empty() const { return !decoration && !script && !background && !strong && !emph; }
  friend bool operator==(const TextAttrs&, const TextAttrs&) = default;
};

struct TextRun {
  std::vector<pw::ContentId> ids;
  TextAttrs attrs;
};

struct GroupRef {
  uint32_t id = 0;
};
struct AnnotationRef {
  uint32_t placeholder = 0;
};
// A run in `Groups::runs`: held there, a run keeps the children of every group as small as a
// content id, where in the child it made each of the tree's hundreds of thousands six times larger.
struct TextRunRef {
  uint32_t index = 0;
};
using GroupChild = std::variant<GroupRef, pw::ContentId, AnnotationRef, TextRunRef>;

// A structure element kind with its attributes, as the tag list holds it.
struct StandardTag {
  pw::StructKind kind = pw::StructKind::Span;
  uint16_t level = 1;
  // Out of line: most tags carry none, and the tree holds one per element.
  pw::StructAttrsBox attrs;
};

struct Group {
  std::vector<GroupChild> children;
  GroupKind kind = GroupKind::Root;
  Span span = Span::detached();
  uint32_t parent = kNone;
  bool continuation = false;
  // The payload: the artifact type, the attribute source or the list numbering.
  uint8_t sub = 0;
  // The tag number of a standard tag; a context number.
  uint32_t number = kNone;
  // The bounding-box context of a group that collects one.
  uint32_t bbox = kNone;
  std::optional<Content> elem;
  // The language slot: unset, or the language.
  std::optional<Locale> lang;
};

struct LocatedGroup {
  uint32_t first = 0;
  bool several = false;
};

struct LocationKeyHash {
  size_t operator()(Location location) const {
    u128 raw = location.raw();
    return static_cast<size_t>(static_cast<uint64_t>(raw) ^ static_cast<uint64_t>(raw >> 64));
  }
};

// (mode, priority): mode 0 never split, 1 only without PDF/UA-1, 2 always.
struct Breakable {
  uint8_t mode = 0;
  uint8_t priority = 0;
};

class Groups {
 public:
  // The root, in the document's language.
  explicit Groups(std::optional<Locale> document_lang);

  std::vector<Group> list;
  std::vector<std::optional<StandardTag>> tags;
  // The runs of marked content with attributes that children name.
  std::vector<TextRun> runs;
  // Looked up by location only, never walked: the order of its entries does not matter.
  absl::flat_hash_map<Location, LocatedGroup, LocationKeyHash> locations;

  // Room for about this many located groups, so that building the tree grows neither list.
  void reserve(size_t located);

  uint32_t new_located(Location location, uint32_t parent, Span span, Group&& group);
  SourceResult<uint32_t> push_group(uint32_t parent, uint32_t child);
  void push_groups(uint32_t parent, const std::vector<uint32_t>& children);
  void prepend_groups(uint32_t parent, const std::vector<uint32_t>& children);
  SourceResult<uint32_t> break_group(uint32_t group, uint32_t new_parent);
  Breakable breakable(uint32_t group) const;
  uint32_t push_tag(uint32_t parent, StandardTag tag);
  uint32_t add_tag(StandardTag tag);
  // The tag, moved out; a second take is an internal error.
  SourceResult<StandardTag> take_tag(uint32_t number);
};

// Appends the marked content to the group: a plain child without attributes, else to the last
// run when it has equal attributes, else a new run.
void push_text(Groups& groups, Group& group, const TextAttrs& attrs, pw::ContentId id);

struct Tagging;
// Builds the tags the figure, table and grid contexts hold, before the tree is written.
SourceResult<void> finish_contexts(Tagging& state);

struct StackEntry {
  bool located = false;
  Location location;
  uint32_t group = 0;
  uint32_t log_length = 0;
};

struct BreakRecord {
  uint32_t position = 0;
  uint16_t close = 0;
  uint16_t reopen = 0;
};

struct AttrSourceEntry {
  uint32_t group = 0;
  AttrSource source = AttrSource::Strong;
  const Content* elem = nullptr;
};

struct ArtifactState {
  uint32_t group = 0;
  uint8_t type = 11;
  std::optional<std::array<float, 4>> box;
};

// What a text's layout attributes depend on besides the open sources: its face and size.
struct AttrsKey {
  const void* face = nullptr;
  uint32_t index = 0;
  double size = 0;
  friend bool operator==(const AttrsKey&, const AttrsKey&) = default;
};

// The tagging situation of the frame being drawn.
struct TagContext {
  std::optional<std::pair<AttrsKey, TextAttrs>> cache;
  std::vector<AttrSourceEntry> sources;
  std::vector<uint32_t> bboxes;
  std::optional<ArtifactState> artifact;
};

// What the tree builder leaves and the drawing pass and resolution read.
struct Tagging {
  explicit Tagging(std::optional<Locale> document_lang) : groups(std::move(document_lang)) {}

  // The group current after each tag, from the root.
  std::vector<uint32_t> log{0};
  size_t cursor = 0;
  std::vector<BreakRecord> breaks;
  size_t break_cursor = 0;
  std::vector<std::pair<uint32_t, uint32_t>> logical_children;
  size_t logical_cursor = 0;
  Groups groups;
  ElementContexts contexts;
  // An unlocated entry is a frame placed elsewhere, its location the logical parent's.
  std::vector<StackEntry> stack;
  // The groups of frames placed elsewhere, by their logical parent.
  std::unordered_map<Location, std::vector<uint32_t>, LocationKeyHash> placed;
  // Elements open at the end of such a frame, reopened in the next one of the same parent.
  std::unordered_map<Location, std::vector<StackEntry>, LocationKeyHash> saved;
  // The same groups by the located group that takes them when it closes.
  std::unordered_map<uint32_t, std::vector<uint32_t>> placed_children;
  Diagnostics errors;
  // Reported once: more are the same mistake.
  bool decoration_conflict = false;
  std::vector<TagContext> tag_contexts{TagContext{}};
  // PDF/UA-1 splits fewer groups and checks more; messages name the whole set.
  ProfileSet profiles;
  // The annotation placeholders: reserved empty when a tagged link is recorded, filled once when
  // its page's annotations are added, taken when the tree is resolved.
  std::vector<std::optional<pw::AnnotationId>> placeholders;
  // The configured PDF version byte (3: 1.7, 4: 2.0).
  uint8_t version = 3;

  uint32_t current() const { return log[cursor]; }
};

// A new, empty placeholder's number.
uint32_t reserve_placeholder(Tagging& state);
// Fails with "annotation to be uninitialized" for a placeholder filled before.
SourceResult<void> fill_placeholder(Tagging& state, uint32_t placeholder, pw::AnnotationId id);

// An internal error at the span.
Diagnostics internal(std::string_view message, Span span = Span::detached(),
                     SourceLocation location = SourceLocation::current());

}  // namespace runel::pdf_export::tags

// The completion entry: the compiler's completions for the editor's text at the caret, run against
// the last compile under the state's lock, then copied into C records after the lock is released.
#include "autocomplete.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "arena.h"
#include "c_results.h"
#include "runel/ide/analyze.h"
#include "runel/kit/read_beneath.h"
#include "runel/library/text/font/lowercase.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/syntax_node.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"
#include "utf16.h"

namespace runel::bridge {

namespace {

// Bytes of a non-ASCII character fail all these tests, so a backward scan over a name stops at
// such a letter.
bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_label_byte(char c) { return is_name_byte(c) || c == '.' || c == ':'; }

// The offset right after a "#" that the letters before `caret` follow; none without letters.
std::optional<size_t> after_hash(std::string_view text, size_t caret) {
  // A caret past the end counts as the end, so the scan below reads no byte outside the text.
  size_t at = std::min(caret, text.size());
  size_t end = at;
  while (at > 0 && is_name_byte(text[at - 1])) --at;
  // In "#tex" with the caret at 4 the scan stops at 1, finds "#" at 0 and returns 1. With the
  // caret right after the "#" no letter was passed, so there is nothing to retry.
  if (at == end || at == 0 || text[at - 1] != '#') return std::nullopt;
  return at;
}

// Unlike after_hash, this accepts a caret right after the sign with no letters yet. In "see
// @fig:a" with the caret at 10 the scan goes back over "fig:a" to 5 and finds "@" at 4.
bool follows_at_sign(std::string_view text, size_t caret) {
  size_t at = std::min(caret, text.size());
  while (at > 0 && is_label_byte(text[at - 1])) --at;
  return at > 0 && text[at - 1] == '@';
}

// At most this many entries of a folder are offered, and the listing stops there.
constexpr size_t k_max_path_entries = 1000;

struct PathEntry {
  std::string name;
  bool is_dir = false;
};

// A typed folder that climbs out of the project lists nothing.
bool stays_below_root(std::string_view dir) {
  // The leading "/" means the project root, so it is dropped before the parts are checked. A ".."
  // part is refused wherever it stands, so "/a/../b" lists nothing although it would end below the
  // root.
  for (const auto& part : std::filesystem::path(std::string(dir)).relative_path()) {
    if (part == "..") return false;
  }
  return true;
}

// Listed beneath the root, so that neither the typed folder nor an entry leads out through a link.
std::vector<PathEntry> list_matching(const std::filesystem::path& root, std::string_view folder,
                                     const std::string& prefix) {
  std::vector<PathEntry> out;
  std::optional<std::vector<kit::FolderEntry>> entries = kit::list_beneath(root, folder);
  // A folder that cannot be listed looks the same as one without matches, and the caller answers
  // none for both.
  if (!entries) return out;
  for (kit::FolderEntry& entry : *entries) {
    // The limit counts the entries kept, so hidden and non-matching names do not use it up.
    if (out.size() >= k_max_path_entries) break;
    if (entry.name.starts_with('.')) continue;
    // Matching ignores case because both sides are lowercased. The caller must pass `prefix`
    // already lowercased, as complete_file_paths does.
    if (!prefix.empty() && !unicode_lowercase(entry.name).starts_with(prefix)) continue;
    // The entry's own type: a link to a folder is offered as a file.
    out.push_back(PathEntry{std::move(entry.name), entry.folder && !entry.link});
  }
  return out;
}

}  // namespace

std::optional<Completions> complete_file_paths(const std::filesystem::path* root, const Source& source,
                                               size_t caret) {
  if (root == nullptr) return std::nullopt;
  std::optional<LinkedNode> leaf = LinkedNode(source.root()).leaf_at(caret, LinkedNode::Side::Before);
  if (!leaf) return std::nullopt;
  std::string_view text = source.text();
  // For a string literal the leaf starts at its opening quote. The test below confirms that, and
  // its first two conditions put `quote` inside the text before the byte there is read.
  size_t quote = leaf->offset();
  if (quote >= caret || caret > text.size() || text[quote] != '"') return std::nullopt;
  std::string_view typed = text.substr(quote + 1, caret - quote - 1);
  if (!typed.starts_with('/')) return std::nullopt;
  // In #image("/img/lo") with the caret after "lo", `quote` is 7 and `typed` is "/img/lo". The
  // last slash is at 4, which gives the folder "/img/" and the prefix "lo". The search cannot
  // fail, since `typed` starts with a slash.
  size_t slash = typed.rfind('/');
  std::string_view dir = typed.substr(0, slash + 1);
  std::string prefix = unicode_lowercase(typed.substr(slash + 1));
  if (!stays_below_root(dir)) return std::nullopt;
  // The listing takes a path relative to the root without a trailing slash: "/img/" becomes "img",
  // and "/" becomes the empty string for the root itself.
  std::string folder = std::filesystem::path(std::string(dir)).relative_path().string();
  while (folder.ends_with('/')) folder.pop_back();
  std::vector<PathEntry> entries = list_matching(*root, folder, prefix);
  if (entries.empty()) return std::nullopt;
  // Names are ordered by their bytes, so "Zoo" comes before "apple".
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PathEntry& a, const PathEntry& b) { return a.name < b.name; });
  // When the closing quote already stands right after the caret, the applied text leaves its own
  // out, or the literal would end in two. The label shows both quotes either way.
  bool closed = caret < text.size() && text[caret] == '"';
  Completions out{quote, {}};
  out.entries.reserve(entries.size());
  for (const PathEntry& entry : entries) {
    // `dir` is put back as the user typed it, because the replacement starts at the opening quote
    // and covers the folder too. A folder's name gets a slash, so typing can go on inside it.
    std::string path = std::string("\"").append(dir).append(entry.name).append(entry.is_dir ? "/" : "");
    CompletionEntry completion;
    completion.kind = CompletionEntryKind::Path;
    completion.label = SharedString(path + '"');
    completion.apply_text = SharedString(closed ? path : path + '"');
    out.entries.push_back(std::move(completion));
  }
  return out;
}

std::optional<Completions> complete_at_cursor(const IdeWorld& world, const PagedDocument* document,
                                              const Source& source, size_t cursor, bool requested_explicitly) {
  return complete::complete(world, document, source, cursor, requested_explicitly);
}

// Label completions must name a label of the text or of the document: the document may lag behind
// an edit, and a label just written is not in it yet.
void check_label_completions(Completions& completions, const Source& source, const PagedDocument* document) {
  std::vector<std::string> written = collect_source_labels(source);
  std::unordered_set<std::string> known(written.begin(), written.end());
  // There is no document before the first good compile; then the labels in the text alone decide.
  if (document) {
    for (std::string& name : collect_document_labels(*document)) known.insert(std::move(name));
  }
  std::vector<CompletionEntry>& entries = completions.entries;
  // With <a> in the text, <b> in the document and completions for "b" and "c", this drops "c" and
  // the last loop appends "a". Completions of other kinds stay.
  std::erase_if(entries, [&](const CompletionEntry& entry) {
    return entry.kind == CompletionEntryKind::Label && !known.contains(entry.label.str());
  });
  // Gathered after the erase and used to keep a label the compiler already offered from being
  // appended a second time. `written` itself holds no duplicates.
  std::unordered_set<std::string> offered;
  for (const CompletionEntry& entry : entries) {
    if (entry.kind == CompletionEntryKind::Label) offered.insert(entry.label.str());
  }
  for (const std::string& name : written) {
    if (offered.contains(name)) continue;
    CompletionEntry entry;
    entry.kind = CompletionEntryKind::Label;
    entry.label = SharedString(name);
    entries.push_back(std::move(entry));
  }
}

std::vector<std::string> collect_source_labels(const Source& source) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  // Deep trees are walked without recursion.
  std::vector<const SyntaxNode*> pending{&source.root()};
  while (!pending.empty()) {
    const SyntaxNode* node = pending.back();
    pending.pop_back();
    if (node->kind() == SyntaxKind::Label) {
      std::string_view name = node->leaf_text().view();
      while (name.starts_with('<')) name.remove_prefix(1);
      while (name.ends_with('>')) name.remove_suffix(1);
      // A name is added on its first sighting, which keeps text order, and a label of brackets
      // alone is passed over.
      if (!name.empty() && seen.emplace(name).second) out.emplace_back(name);
      continue;
    }
    std::span<const SyntaxNode> children = node->children();
    // Children are pushed last to first, so the first one is popped next and the walk follows the
    // text.
    for (size_t i = children.size(); i > 0; --i) pending.push_back(&children[i - 1]);
  }
  return out;
}

std::vector<std::string> collect_document_labels(const PagedDocument& document) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& [label, detail] : analyze_document_labels(document).labels) {
    std::string name(label.resolve().as_str());
    if (seen.insert(name).second) out.push_back(std::move(name));
  }
  return out;
}

std::optional<Completions> complete_in_state(const BridgeState& state, std::string text, size_t caret) {
  // The unsaved text takes the main file's id, and the world below answers that id with it instead
  // of the stored source. From here on the text is read through `source`, since the string was
  // moved into it.
  Source source = Source::new_(state.main_id, std::move(text));
  std::string_view view = source.text();
  // The main file is also made the entry, which would otherwise be the preview file.
  ArenaWorld world(state, &source, state.main_id);
  const PagedDocument* document = state.document.get();
  std::optional<Completions> found = complete_at_cursor(world, document, source, caret, true);
  // Path completions, when there are some, replace the compiler's answer rather than join it.
  if (std::optional<Completions> paths = complete_file_paths(state.root ? &*state.root : nullptr, source, caret)) {
    found = std::move(paths);
  }

  // Letters typed after a "#" that match nothing: offer what the "#" alone would.
  if (std::optional<size_t> hash = after_hash(view, caret)) {
    std::optional<LinkedNode> leaf = LinkedNode(source.root()).leaf_at(*hash, LinkedNode::Side::Before);
    // An answer that starts somewhere other than right after the "#" does not complete the typed
    // letters, so it counts as a miss too.
    bool missed = !found || found->entries.empty() || found->apply_from != *hash;
    // The syntax tree must agree that this is a code "#"; the same character inside other text
    // does not start a retry.
    if (leaf && leaf->kind() == SyntaxKind::Hash && missed) {
      std::optional<Completions> retried = complete_at_cursor(world, document, source, *hash, true);
      // An empty retry leaves the first answer in place.
      if (retried && !retried->entries.empty()) found = std::move(retried);
    }
  }
  if (!found) return std::nullopt;
  // This comes last so that it checks whichever answer won above. Without an answer the function
  // has already returned, so no labels are added then.
  if (follows_at_sign(view, caret)) check_label_completions(*found, source, document);
  return found;
}

}  // namespace runel::bridge

namespace bridge = runel::bridge;

extern "C" AutocompleteResult runel_autocomplete(const char* text, uint32_t caret) noexcept {
  // Every early return hands back the caret as it came, in UTF-16 units, with no items to release.
  AutocompleteResult empty{caret, nullptr, 0, true};
  if (text == nullptr) return empty;
  std::string_view view(text);
  // The offset conversion and complete_in_state need valid UTF-8, so this check comes before both.
  if (runel::validate_utf8(view).is_err()) return empty;
  size_t at = bridge::utf16_to_byte_offset(view, caret);
  std::optional<runel::Completions> found;
  {
    // The lock covers the completion alone; `found` owns its entries, so they can be copied after
    // the block ends.
    bridge::StateAccess access = bridge::lock_state();
    found = bridge::complete_in_state(access.state, std::string(view), at);
  }
  if (!found) return empty;
  // A start past the end keeps the caret.
  uint32_t apply = found->apply_from <= view.size()
                       ? bridge::narrow_offset(bridge::utf16_length(view.substr(0, found->apply_from)))
                       : caret;
  AutocompleteResult out{apply, nullptr, 0, true};
  // Leaves `items` null for an empty list instead of asking malloc for zero bytes.
  if (found->entries.empty()) return out;
  auto* items = static_cast<CompletionItemRecord*>(std::malloc(found->entries.size() * sizeof(CompletionItemRecord)));
  if (items == nullptr) runel::fatal("out of memory");
  for (size_t i = 0; i < found->entries.size(); ++i) {
    const runel::CompletionEntry& entry = found->entries[i];
    items[i].label = bridge::c_text(entry.label.view());
    // A missing apply text or detail crosses as an empty string, not as NULL.
    items[i].apply = bridge::c_text(entry.apply_text ? entry.apply_text->view() : std::string_view());
    items[i].detail = bridge::c_text(entry.detail ? entry.detail->view() : std::string_view());
    // The enum's numeric value is what the app receives, so reordering CompletionEntryKind changes
    // the meaning of this field for it.
    items[i].kind = static_cast<uint32_t>(entry.kind);
  }
  out.items = items;
  out.count = found->entries.size();
  return out;
}

// The result comes by value, so the caller's copy keeps its old pointers and must not be passed
// again.
extern "C" void runel_free_autocomplete_result(AutocompleteResult result) noexcept {
  if (result.items == nullptr || result.count == 0) return;
  for (uint64_t i = 0; i < result.count; ++i) {
    std::free(result.items[i].label);
    std::free(result.items[i].apply);
    std::free(result.items[i].detail);
  }
  std::free(result.items);
}

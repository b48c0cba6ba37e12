/*
 * Builds and takes apart absolute, slash-separated paths kept as normalised text, and maps them
 * onto the file system. Text enters through join, which resolves "." and ".." piece by piece on a
 * copy of the current path; new_ is a join onto a default-constructed path. The lookups and edits
 * rely on the form this leaves: one leading slash, no empty segment, no trailing slash except in
 * the root. realize then tests every segment again, this time as the host platform parses it,
 * before adding it to a real directory.
 */
#include "runel/syntax/path.h"

#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

// True for a piece that apply would append unchanged as one segment: an empty piece or "." would
// vanish, ".." would climb, "/" would split it, and a backslash is refused.
bool is_valid_segment(std::string_view piece) {
  return !piece.empty() && piece != "." && piece != ".." && piece.find('/') == std::string_view::npos &&
         piece.find('\\') == std::string_view::npos;
}

// The normalisation buffer: "/" plus the segments appended so far.
class Segments {
 public:
  explicit Segments(SharedString start) : m_text(std::move(start)) {}

  // Applies `text` piece by piece; the first piece that fails decides the error.
  Result<void, VirtualPathError> apply(std::string_view text) {
    std::vector<std::string_view> pieces = components(text);
    // From "/a/b", the text "../c/./d" goes through "/a" and "/a/c" to "/a/c/d".
    for (size_t i = 0; i < pieces.size(); i++) {
      std::string_view piece = pieces[i];
      // Empty text arrives as a single empty piece and must not reset the buffer, so joining ""
      // yields the same path.
      if (piece.empty()) {
        // A leading slash makes the text absolute; other empty pieces are doubled or trailing slashes.
        if (i == 0 && !text.empty()) m_text = SharedString("/");
        continue;
      }
      if (piece == ".") continue;
      if (piece == "..") {
        // Tested against the path built so far, so "a/../../b" applied to "/" fails even though a
        // later piece would descend again.
        if (m_text == "/") return Err(VirtualPathError::Escapes);
        size_t last = m_text.view().rfind('/');
        // A last slash at index 0 is the root itself and has to stay: "/a" becomes "/", while
        // "/a/b" becomes "/a".
        m_text.truncate(last == 0 ? 1 : last);
        continue;
      }
      if (piece.find('\\') != std::string_view::npos) return Err(VirtualPathError::Backslash);
      // The root already ends in its slash; another one would give "//a".
      if (m_text != "/") m_text.push('/');
      m_text.push_str(piece);
    }
    return {};
  }

  SharedString take() { return std::move(m_text); }

 private:
  SharedString m_text;
};

// The name split at its last "." into stem and extension; a name whose only "." leads it (".hidden")
// has no extension.
std::pair<std::string_view, std::optional<std::string_view>> split_at_dot(std::string_view name) {
  // "a.tar.gz" splits into "a.tar" and "gz"; "a." has an empty extension, which differs from
  // having none.
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

SharedString RealizeError::fmt() const {
  SharedString out("path contains invalid component `");
  out.push_str(component);
  out.push('`');
  return out;
}

// Splits at each slash and keeps empty pieces, so n slashes give n + 1 pieces: "/a//b" gives "",
// "a", "", "b". The views point into `text`, which must outlive them.
std::vector<std::string_view> components(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
}

Result<VirtualPath, VirtualPathError> VirtualPath::new_(std::string_view text) {
  return VirtualPath().join(text);
}

Result<VirtualPath, VirtualPathError> VirtualPath::join(std::string_view text) const {
  Segments buffer(m_text);
  RUNEL_TRY(buffer.apply(text));
  return VirtualPath(buffer.take());
}

std::optional<VirtualPath> VirtualPath::parent() const {
  std::string_view text = m_text;
  if (text == "/") return std::nullopt;
  size_t last = text.rfind('/');
  return VirtualPath(SharedString(text.substr(0, last == 0 ? 1 : last)));
}

std::string_view VirtualPath::get_without_slash() const {
  std::string_view text = m_text;
  if (text.empty() || text.front() != '/') fatal("internal error: path to start with slash");
  return text.substr(1);
}

std::vector<std::string_view> VirtualPath::segments() const {
  std::string_view rest = get_without_slash();
  // components returns at least one piece, so without this the root would have one empty segment.
  if (rest.empty()) return {};
  return components(rest);
}

std::optional<std::string_view> VirtualPath::file_name() const {
  std::string_view text = m_text;
  if (text == "/") return std::nullopt;
  return text.substr(text.rfind('/') + 1);
}

std::optional<std::string_view> VirtualPath::extension() const {
  std::optional<std::string_view> name = file_name();
  if (!name) return std::nullopt;
  return split_at_dot(*name).second;
}

std::optional<std::string_view> VirtualPath::file_stem() const {
  std::optional<std::string_view> name = file_name();
  if (!name) return std::nullopt;
  return split_at_dot(*name).first;
}

// Replaces the last extension or adds one: "/b.tar.gz" with "xz" gives "/b.tar.xz", and "/.hidden"
// with "txt" gives "/.hidden.txt". The root has no name and comes back unchanged.
VirtualPath VirtualPath::with_extension(std::string_view extension) const {
  std::optional<std::string_view> stem = file_stem();
  if (!stem) return *this;
  SharedString name(*stem);
  name.push('.');
  name.push_str(extension);
  // Checks the whole name, since the join can be bad where its parts are not: "..x" has the stem
  // ".", and an empty extension turns that into "..".
  if (!is_valid_segment(name)) fatal("internal error: extension is invalid");
  std::string_view text = m_text;
  SharedString out(text.substr(0, text.rfind('/') + 1));
  out.push_str(name);
  return VirtualPath(std::move(out));
}

// Drops the common leading segments, climbs once for each one left in `base`, then descends:
// "/a/c/d" from "/a/b" is "../c/d". Equal paths give empty text.
SharedString VirtualPath::relative_from(const VirtualPath& base) const {
  std::vector<std::string_view> a = segments();
  std::vector<std::string_view> b = base.segments();
  std::vector<std::string_view> out;
  size_t i = 0;
  size_t j = 0;
  while (true) {
    bool a_left = i < a.size();
    bool b_left = j < b.size();
    if (!a_left && !b_left) break;
    if (a_left && !b_left) {
      out.insert(out.end(), a.begin() + i, a.end());
      break;
    }
    if (!a_left) {
      out.push_back("..");
      j++;
      continue;
    }
    if (out.empty() && a[i] == b[j]) {
      i++;
      j++;
      continue;
    }
    out.insert(out.end(), b.size() - j, "..");
    out.insert(out.end(), a.begin() + i, a.end());
    break;
  }

  SharedString text;
  for (size_t k = 0; k < out.size(); k++) {
    if (k > 0) text.push('/');
    text.push_str(out[k]);
  }
  return text;
}

Result<std::filesystem::path, RealizeError> VirtualPath::realize(const std::filesystem::path& root) const {
  std::filesystem::path out = root;
  for (std::string_view segment : segments()) {
    std::filesystem::path parsed(segment);
    auto it = parsed.begin();
    if (it == parsed.end()) return Err(RealizeError{SharedString(segment)});
    const std::filesystem::path& first = *it;
    // A segment such as "C:" is plain text in a virtual path but a root name on Windows, where
    // appending it could replace `out` instead of extending it.
    if (parsed.has_root_name() && first == parsed.root_name()) return Err(RealizeError{SharedString(first.string())});
    if (parsed.has_root_directory() && first == parsed.root_directory()) return Err(RealizeError{SharedString("/")});
    if (first == ".") return Err(RealizeError{SharedString(".")});
    if (first == "..") return Err(RealizeError{SharedString("..")});
    // Exactly one component may remain, so a segment adds a single level below `root`.
    if (++it != parsed.end()) return Err(RealizeError{SharedString(segment)});
    out /= first;
  }
  return out;
}

void VirtualPath::hash(StableHasher& h) const { h.write_str(m_text); }

void PathRoot::hash(StableHasher& h) const { stable_hash(h, m_package); }

FileId RootedPath::intern() const { return FileId::new_(*this); }

SharedString RootedPath::fmt() const {
  const std::optional<PackageSpec>& spec = root.package_spec();
  if (!spec) return path.fmt();
  SharedString out = spec->fmt();
  out.push_str(path.get_with_slash());
  return out;
}

void RootedPath::hash(StableHasher& h) const {
  root.hash(h);
  path.hash(h);
}

}  // namespace runel

size_t std::hash<runel::RootedPath>::operator()(const runel::RootedPath& path) const noexcept {
  size_t seed = std::hash<std::string_view>()(path.path.get_with_slash());
  if (const auto& spec = path.root.package_spec()) {
    // Without a package the result is just the hash of the path text; with one, the same path
    // under different packages normally hashes differently.
    seed ^= std::hash<runel::PackageSpec>()(*spec) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}

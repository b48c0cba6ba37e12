/*
 * Reads package versions, version bounds and specifiers of the form "@namespace/name:1.2.3" from
 * text, prints them back and hashes them. Parsing runs top down: a specifier is cut at its first
 * '/' and the next ':', the rest goes to the version reader, and that splits at dots and reads
 * each number. The first problem found ends the parse with a message that quotes the offending
 * piece. The functions share no state.
 */
#include "runel/syntax/package.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "runel/syntax/syntax_kind.h"
#include "runel/utils/hash.h"
#include "package_internal.h"

namespace runel {

using package_detail::quoted;

namespace {

// An optional "+" and one or more decimal digits; leading zeros are fine.
std::optional<uint32_t> parse_component(std::string_view piece) {
  // from_chars accepts no leading plus, so it is cut off here. A lone "+" is then empty and fails,
  // and "++1" fails the digit check.
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  for (char c : piece)
    if (c < '0' || c > '9') return std::nullopt;
  uint32_t value = 0;
  // The text is all digits by now, so what can still fail is the range: 4294967295 fits,
  // 4294967296 gives no value.
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Always returns at least one piece: "" gives one empty piece and "1.2." gives "1", "2" and "".
// The pieces are views into `text` and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  while (true) {
    size_t dot = text.find('.', pos);
    if (dot == std::string_view::npos) {
      pieces.push_back(text.substr(pos));
      return pieces;
    }
    pieces.push_back(text.substr(pos, dot - pos));
    pos = dot + 1;
  }
}

}  // namespace

// Needs exactly three components, checked left to right, so "1.x" complains about the minor
// version and not about the missing patch. An empty piece counts as missing: "1..3" lacks its
// minor version.
Result<PackageVersion, SharedString> PackageVersion::from_str(std::string_view text) {
  static constexpr std::string_view kParts[] = {"major", "minor", "patch"};
  std::vector<std::string_view> pieces = split_dots(text);
  uint32_t numbers[3] = {};
  for (size_t i = 0; i < 3; i++) {
    if (i >= pieces.size() || pieces[i].empty())
      return Err(SharedString("version number is missing ") + kParts[i] + " version");
    auto number = parse_component(pieces[i]);
    if (!number) return Err(quoted(pieces[i]) + " is not a valid " + kParts[i] + " version");
    numbers[i] = *number;
  }
  if (pieces.size() > 3) return Err(SharedString("version number has unexpected fourth component: ") + quoted(pieces[3]));
  return PackageVersion{numbers[0], numbers[1], numbers[2]};
}

// Unlike a full version, a bound may stop early: "1" and "1.2" leave the later parts unset. An
// empty piece is invalid here, so "1." is an error and does not mean "1".
Result<VersionBound, SharedString> VersionBound::from_str(std::string_view text) {
  static constexpr std::string_view kParts[] = {"major", "minor", "patch"};
  std::vector<std::string_view> pieces = split_dots(text);
  std::optional<uint32_t> numbers[3];
  for (size_t i = 0; i < 3 && i < pieces.size(); i++) {
    numbers[i] = parse_component(pieces[i]);
    if (!numbers[i]) return Err(quoted(pieces[i]) + " is not a valid " + kParts[i] + " version bound");
  }
  if (pieces.size() > 3) return Err(SharedString("version bound has unexpected fourth component: ") + quoted(pieces[3]));
  // The major part is always set here, because split_dots yields at least one piece and a piece
  // that fails to parse has already returned.
  return VersionBound{*numbers[0], numbers[1], numbers[2]};
}

// The first part that differs decides: 1.0.0 meets 0.12, while 0.11.9 does not. Parts the bound
// leaves out accept anything, so 1.2.0 and 1.2.7 both meet 1.2.
bool meets_minimum(const PackageVersion& version, const VersionBound& bound) {
  if (version.major != bound.major) return version.major > bound.major;
  if (bound.minor && version.minor != *bound.minor) return version.minor > *bound.minor;
  if (!bound.patch) return true;
  // A patch without a minor (never read from text) orders nothing: only that patch is equal.
  if (!bound.minor) return version.patch == *bound.patch;
  return version.patch >= *bound.patch;
}

Result<PackageSpec, SharedString> PackageSpec::from_str(std::string_view text) {
  if (!text.starts_with('@')) return Err(SharedString("package specification must start with '@'"));
  text.remove_prefix(1);

  // Without a '/', find gives npos and substr takes the whole text. "@a" thus passes as a
  // namespace and fails afterwards for its missing name.
  std::string_view namespace_ = text.substr(0, text.find('/'));
  if (namespace_.empty()) return Err(SharedString("package specification is missing namespace"));
  if (!is_identifier(namespace_)) return Err(quoted(namespace_) + " is not a valid package namespace");
  text.remove_prefix(namespace_.size());
  if (text.starts_with('/')) text.remove_prefix(1);

  std::string_view name = text.substr(0, text.find(':'));
  if (name.empty()) return Err(SharedString("package specification is missing name"));
  if (!is_identifier(name)) return Err(quoted(name) + " is not a valid package name");
  text.remove_prefix(name.size());
  // "@a/b" and "@a/b:" both leave nothing here and get the same message about a missing version.
  if (text.starts_with(':')) text.remove_prefix(1);

  if (text.empty()) return Err(SharedString("package specification is missing version"));
  auto version = PackageVersion::from_str(text);
  if (version.is_err()) return Err(version.release_error());
  return PackageSpec{SharedString(namespace_), SharedString(name), version.value()};
}

// Prints plain numbers, so text read as "01.+2.3" comes back as "1.2.3".
SharedString PackageVersion::fmt() const {
  SharedString out(std::to_string(major));
  out.push('.');
  out.push_str(std::to_string(minor));
  out.push('.');
  out.push_str(std::to_string(patch));
  return out;
}

void PackageVersion::hash(StableHasher& h) const {
  h.write_u32(major);
  h.write_u32(minor);
  h.write_u32(patch);
}

// Unset parts are left out and not printed as zero, so a bound read from "1.2" prints as "1.2".
SharedString VersionBound::fmt() const {
  SharedString out(std::to_string(major));
  if (minor) {
    out.push('.');
    out.push_str(std::to_string(*minor));
  }
  if (patch) {
    out.push('.');
    out.push_str(std::to_string(*patch));
  }
  return out;
}

void VersionBound::hash(StableHasher& h) const {
  h.write_u32(major);
  stable_hash(h, minor);
  stable_hash(h, patch);
}

SharedString VersionlessPackageSpec::fmt() const {
  SharedString out("@");
  out.push_str(namespace_);
  out.push('/');
  out.push_str(name);
  return out;
}

void VersionlessPackageSpec::hash(StableHasher& h) const {
  h.write_str(namespace_);
  h.write_str(name);
}

SharedString PackageSpec::fmt() const {
  SharedString out("@");
  out.push_str(namespace_);
  out.push('/');
  out.push_str(name);
  out.push(':');
  out.push_str(version.fmt());
  return out;
}

// Feeds the fields in the same order as the versionless specifier and then adds the version.
// Changing the order changes the resulting hashes.
void PackageSpec::hash(StableHasher& h) const {
  h.write_str(namespace_);
  h.write_str(name);
  version.hash(h);
}

}  // namespace runel

size_t std::hash<runel::PackageSpec>::operator()(const runel::PackageSpec& spec) const noexcept {
  size_t seed = std::hash<std::string_view>()(spec.namespace_);
  // Each step folds the previous seed into the next, so the order of the fields matters and
  // versions 1.2.3 and 3.2.1 do not simply cancel to the same value. Unsigned overflow wraps and
  // is harmless here.
  auto mix = [&seed](size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(std::hash<std::string_view>()(spec.name));
  mix(spec.version.major);
  mix(spec.version.minor);
  mix(spec.version.patch);
  return seed;
}

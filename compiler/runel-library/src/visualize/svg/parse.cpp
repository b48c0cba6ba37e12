/*
 * Turns SVG bytes, plain or gzipped, into a flat tree whose groups refer to paths, images, texts,
 * clips and effects by index. The input is inflated, checked as UTF-8 and parsed as XML; then the
 * size is settled, style sheets are matched to elements, and the elements are walked with an
 * explicit stack. Each element's style is cascaded from its parent's before its shape, paint and
 * effects are worked out. Patterns, masks, markers and filter images draw their content by
 * entering the same walk again, with a shared depth counter and a set of active elements to stop
 * loops. Masks and filters on containers wait until the content, and so its box, is known. Since
 * the tree's vectors grow throughout, nodes are held by index rather than by reference.
 */
#include "visualize/svg/parse.h"

#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "runel/library/visualize/raster.h"
#include "runel/utils/utf8.h"
#include "visualize/svg/xml.h"

namespace runel::svg {

namespace {

// The walk skips elements of any other namespace, but accepts those without one, so a document
// that leaves out the declaration still draws.
constexpr std::string_view kSvgNs = "http://www.w3.org/2000/svg";
// How deep `use` references and nested data URLs may go.
constexpr int kMaxRefDepth = 32;

// ---- input ----------------------------------------------------------------------------------

Result<std::string, ParseError> inflate_gzip(std::span<const uint8_t> data) {
  z_stream z{};
  // 15 asks zlib for the largest window, and the added 32 makes it detect the gzip or zlib header
  // by itself.
  if (inflateInit2(&z, 15 + 32) != Z_OK) return Err(ParseError{ParseError::Kind::MalformedGzip, {}});
  std::string out;
  z.next_in = const_cast<Bytef*>(data.data());
  // zlib counts its input in 32 bits, so the size is capped before it is narrowed rather than
  // wrapping round.
  z.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
  int rc = Z_OK;
  char buf[1 << 16];
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - z.avail_out);
    // Checked after each block, so the output passes the limit by at most one buffer before the
    // work stops. This bounds what a small, highly compressed input can unpack to.
    if (out.size() > kInflateLimit) {
      inflateEnd(&z);
      return Err(ParseError{ParseError::Kind::ElementsLimit, {}});
    }
    // All input used and room still left in the buffer, yet no end of stream: the data is cut
    // short. `rc` stays `Z_OK`, which the test after the loop turns into a malformed-gzip error.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return Err(ParseError{ParseError::Kind::MalformedGzip, {}});
  return out;
}

// ---- small readers --------------------------------------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The id inside "url(#id)", or none for any other value.
std::optional<std::string_view> url_id(std::string_view v) {
  // Takes what lies between the first '#' and the first ')', so text after the parenthesis does
  // not matter: "url(#a) red" gives "a".
  v = trim(v);
  size_t hash = v.find('#'), close = v.find(')');
  if (!v.starts_with("url(") || hash == std::string_view::npos || close == std::string_view::npos || close < hash)
    return std::nullopt;
  return v.substr(hash + 1, close - hash - 1);
}

// A number at the start of `s`, which loses it; nothing when none is there. Non-finite values
// count as none.
std::optional<double> take_number(std::string_view& s) {
  // Blanks and commas before the number are skipped, which lets callers read lists by calling this
  // again and again. Digits end where the syntax does, so "10-5" reads as 10 and -5, and "0.5.5"
  // as 0.5 and .5. When no digit is found `s` is left as it was.
  size_t i = 0;
  while (i < s.size() && (is_space(s[i]) || s[i] == ',')) i++;
  size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++, digits = true;
  if (i < s.size() && s[i] == '.') {
    i++;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent is taken only if a digit follows the 'e' and its sign. For "2em" the number is
    // 2 and "em" stays behind for the unit.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) j++;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') j++;
      i = j;
    }
  }
  const char* first = s.data() + start;
  // `from_chars` does not accept a leading plus, though SVG does.
  if (*first == '+') first++;
  double v = 0;
  std::from_chars_result r = std::from_chars(first, s.data() + i, v);
  s.remove_prefix(i);
  // Out of range: too large to be finite, or too small to be anything but zero.
  if (r.ec == std::errc::result_out_of_range) {
    // `s` has already lost the number, so its data pointer marks the number's end. A negative
    // exponent means the value was too small and reads as 0, as for "1e-999"; "1e999" is too large
    // and counts as no number.
    std::string_view digits(first, static_cast<size_t>(s.data() - first));
    size_t e = digits.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-') return 0.0;
    return std::nullopt;
  }
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Stops at the first thing that is no number and keeps what came before: "1,2 x 3" gives 1 and 2.
// Callers that need a fixed count check the size themselves.
std::vector<double> number_list(std::string_view s) {
  std::vector<double> out;
  while (auto v = take_number(s)) out.push_back(*v);
  return out;
}

// A length whose absolute units are already converted to pixels. Percentages and font units stay
// as written, since they need a reference or a font size that only the caller knows; `resolve_len`
// finishes them.
struct Length {
  double value = 0;
  enum class Unit : uint8_t { None, Percent, Em, Ex } unit = Unit::None;
};

// The whole text must be one number and at most one unit, spelled in lower case. "3pt" gives 4
// pixels, "50%" keeps 50 with its unit, and "3 apples" gives nothing.
std::optional<Length> parse_length(std::string_view s) {
  s = trim(s);
  std::optional<double> v = take_number(s);
  if (!v) return std::nullopt;
  s = trim(s);
  Length l{*v};
  // Pixels per unit at 96 to the inch: a point is 96/72, a pica 16.
  static constexpr std::pair<std::string_view, double> units[] = {
      {"px", 1}, {"pt", 4.0 / 3.0}, {"pc", 16}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54}, {"in", 96}};
  if (s.empty()) return l;
  for (const auto& [name, factor] : units)
    if (s == name) return Length{*v * factor};
  if (s == "%") return Length{*v, Length::Unit::Percent};
  if (s == "em") return Length{*v, Length::Unit::Em};
  if (s == "ex") return Length{*v, Length::Unit::Ex};
  return std::nullopt;
}

std::optional<Rgb> named_color(std::string_view name) {
  static const std::unordered_map<std::string_view, uint32_t> table = {
      {"black", 0x000000},  {"white", 0xffffff},   {"red", 0xff0000},    {"green", 0x008000},
      {"blue", 0x0000ff},   {"yellow", 0xffff00},  {"cyan", 0x00ffff},   {"aqua", 0x00ffff},
      {"magenta", 0xff00ff}, {"fuchsia", 0xff00ff}, {"gray", 0x808080},  {"grey", 0x808080},
      {"silver", 0xc0c0c0}, {"maroon", 0x800000},  {"olive", 0x808000},  {"lime", 0x00ff00},
      {"teal", 0x008080},   {"navy", 0x000080},    {"purple", 0x800080}, {"orange", 0xffa500},
      {"pink", 0xffc0cb},   {"brown", 0xa52a2a},   {"gold", 0xffd700},   {"darkgray", 0xa9a9a9},
      {"lightgray", 0xd3d3d3}, {"darkgreen", 0x006400}, {"darkblue", 0x00008b}, {"darkred", 0x8b0000},
  };
  // The name is lowered before the lookup, so "Red" and "RED" both match. The table's keys view
  // string literals and so outlive any call.
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  auto it = table.find(lower);
  if (it == table.end()) return std::nullopt;
  return Rgb{static_cast<uint8_t>(it->second >> 16), static_cast<uint8_t>(it->second >> 8),
             static_cast<uint8_t>(it->second)};
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A colour and an alpha; nothing when unreadable.
std::optional<std::pair<Rgb, float>> parse_color(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s[0] == '#') {
    std::string_view h = s.substr(1);
    // All digits are checked up front, so the conversions below can use the results of `hex`
    // without meeting its -1.
    for (char c : h)
      if (hex(c) < 0) return std::nullopt;
    if (h.size() == 3 || h.size() == 4) {
      // A single digit stands for itself doubled, and multiplying by 17 does that: 8 becomes 136,
      // which is 0x88, and f becomes 255.
      Rgb c{static_cast<uint8_t>(hex(h[0]) * 17), static_cast<uint8_t>(hex(h[1]) * 17),
            static_cast<uint8_t>(hex(h[2]) * 17)};
      return std::pair{c, h.size() == 4 ? static_cast<float>(hex(h[3]) * 17) / 255.0f : 1.0f};
    }
    if (h.size() == 6 || h.size() == 8) {
      auto byte = [&](size_t i) { return static_cast<uint8_t>(hex(h[i]) * 16 + hex(h[i + 1])); };
      return std::pair{Rgb{byte(0), byte(2), byte(4)}, h.size() == 8 ? byte(6) / 255.0f : 1.0f};
    }
    return std::nullopt;
  }
  if (s.starts_with("rgb")) {
    size_t open = s.find('(');
    size_t close = s.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view inner = s.substr(open + 1, close - open - 1);
    // The alpha starts at 1 because the fourth number may be missing; a missing colour channel
    // makes the whole colour unreadable.
    double v[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; i++) {
      std::optional<double> n = take_number(inner);
      if (!n) {
        if (i < 3) return std::nullopt;
        break;
      }
      std::string_view rest = trim(inner);
      // Percentages scale to 255 for the channels and to 1 for the alpha, so 20% is 51 in a
      // channel and 0.2 as alpha.
      if (!rest.empty() && rest[0] == '%') {
        *n = i < 3 ? *n * 2.55 : *n / 100;
        inner = rest.substr(1);
      }
      while (!inner.empty() && (is_space(inner[0]) || inner[0] == ',' || inner[0] == '/')) inner.remove_prefix(1);
      v[i] = *n;
    }
    // Values outside the range are clamped after rounding, so 300 paints as 255 and -5 as 0.
    auto ch = [](double x) { return static_cast<uint8_t>(std::clamp(std::round(x), 0.0, 255.0)); };
    return std::pair{Rgb{ch(v[0]), ch(v[1]), ch(v[2])}, static_cast<float>(std::clamp(v[3], 0.0, 1.0))};
  }
  if (auto c = named_color(s)) return std::pair{*c, 1.0f};
  if (s == "transparent") return std::pair{Rgb{}, 0.0f};
  return std::nullopt;
}

std::optional<Affine> parse_transform(std::string_view s) {
  // The functions are composed left to right, and in `a.then(b)` the right one acts on the point
  // first. For "translate(10) scale(2)" the point x = 1 becomes 2 and then 12. One unreadable
  // function voids the whole list, and callers then go on as if there were no transform.
  Affine m;
  s = trim(s);
  while (!s.empty()) {
    while (!s.empty() && (is_space(s[0]) || s[0] == ',')) s.remove_prefix(1);
    if (s.empty()) break;
    size_t open = s.find('(');
    size_t close = s.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    std::string_view name = trim(s.substr(0, open));
    std::vector<double> v = number_list(s.substr(open + 1, close - open - 1));
    s.remove_prefix(close + 1);
    Affine t;
    if (name == "matrix" && v.size() == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && !v.empty()) {
      t.e = v[0];
      // A missing second number means 0 for a translation, but repeats the first for a scale, so
      // "scale(2)" is uniform.
      t.f = v.size() > 1 ? v[1] : 0;
    } else if (name == "scale" && !v.empty()) {
      t.a = v[0];
      t.d = v.size() > 1 ? v[1] : v[0];
    } else if (name == "rotate" && !v.empty()) {
      double r = v[0] * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
      Affine rot{cs, sn, -sn, cs, 0, 0};
      if (v.size() == 3) {
        // Rotation about a point: move the centre to the origin, rotate, move back, read from
        // right to left. Any count other than three numbers rotates about the origin.
        t = Affine{1, 0, 0, 1, v[1], v[2]}.then(rot).then(Affine{1, 0, 0, 1, -v[1], -v[2]});
      } else {
        t = rot;
      }
    } else if (name == "skewX" && !v.empty()) {
      t.c = std::tan(v[0] * M_PI / 180);
    } else if (name == "skewY" && !v.empty()) {
      t.b = std::tan(v[0] * M_PI / 180);
    } else {
      return std::nullopt;
    }
    m = m.then(t);
  }
  return m;
}

// ---- path data ------------------------------------------------------------------------------

struct PathBuilder {
  std::vector<Segment> segs;
  // The current point (cx, cy) and the start of the current subpath (sx, sy). Each method that
  // adds a segment must keep them up to date, as relative commands and arcs start from the first
  // and `close` returns to the second.
  double cx = 0, cy = 0, sx = 0, sy = 0;

  // Room for a rectangle, the commonest shape, without growing.
  PathBuilder() { segs.reserve(5); }

  void move(double x, double y) {
    segs.push_back({Segment::Kind::Move, 0, 0, 0, 0, x, y});
    cx = sx = x;
    cy = sy = y;
  }
  void line(double x, double y) {
    segs.push_back({Segment::Kind::Line, 0, 0, 0, 0, x, y});
    cx = x;
    cy = y;
  }
  void cubic(double x1, double y1, double x2, double y2, double x, double y) {
    segs.push_back({Segment::Kind::Cubic, x1, y1, x2, y2, x, y});
    cx = x;
    cy = y;
  }
  void close() {
    // The current point jumps back to the subpath's start, so a relative command after the close
    // counts from there.
    segs.push_back({Segment::Kind::Close});
    cx = sx;
    cy = sy;
  }

  // An elliptical arc as cubics, from the endpoint form.
  void arc(double rx, double ry, double angle, bool large, bool sweep, double x, double y) {
    // Without one of its radii the arc is a straight line; an arc that ends where it starts draws
    // nothing. This is why full circles elsewhere are built from quarter arcs.
    if (rx == 0 || ry == 0) return line(x, y);
    if (x == cx && y == cy) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    double phi = angle * M_PI / 180, cp = std::cos(phi), sp = std::sin(phi);
    double dx = (cx - x) / 2, dy = (cy - y) / 2;
    // Half the chord, turned into the ellipse's own axes, where the rotation can be ignored until
    // the centre is mapped back.
    double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    // Above 1 the ellipse is too small to reach both ends, and both radii grow by the root. With
    // radii of 5 and ends 20 apart, lambda is 100/25 = 4 and the radii become 10.
    double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the numerator slightly below zero when the ellipse just reaches, which
    // would make the root NaN; hence the clamp at 0.
    double co = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both ends. The two flags pick one, and the sign moves the centre
    // to that side of the chord.
    if (large == sweep) co = -co;
    double cxp = co * rx * y1 / ry, cyp = -co * ry * x1 / rx;
    double ccx = cp * cxp - sp * cyp + (cx + x) / 2, ccy = sp * cxp + cp * cyp + (cy + y) / 2;
    auto ang = [](double ux, double uy, double vx, double vy) {
      // The signed angle between two vectors, from their cross and dot products, between -π and π.
      // The sweep may therefore come out in the wrong direction, and the next lines add or take
      // away a full turn to match the flag.
      return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double t1 = ang(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
    double dt = ang((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
    if (!sweep && dt > 0) dt -= 2 * M_PI;
    if (sweep && dt < 0) dt += 2 * M_PI;
    // One cubic per quarter turn or less, as a cubic follows a longer arc badly. The small
    // subtraction keeps a quarter that rounding made slightly larger from being split in two. A
    // half turn gives 2 pieces.
    int n = static_cast<int>(std::ceil(std::abs(dt) / (M_PI / 2) - 1e-9));
    n = std::max(n, 1);
    // The length of the control arms relative to the derivative at each end. For a quarter turn k
    // is about 0.552.
    double step = dt / n, k = 4.0 / 3.0 * std::tan(step / 4);
    auto pt = [&](double t, double& px, double& py) {
      double ex = rx * std::cos(t), ey = ry * std::sin(t);
      px = cp * ex - sp * ey + ccx;
      py = sp * ex + cp * ey + ccy;
    };
    auto dpt = [&](double t, double& px, double& py) {
      double ex = -rx * std::sin(t), ey = ry * std::cos(t);
      px = cp * ex - sp * ey;
      py = sp * ex + cp * ey;
    };
    for (int i = 0; i < n; i++) {
      double a = t1 + i * step, b = a + step, ax, ay, bx, by, dax, day, dbx, dby;
      pt(a, ax, ay);
      pt(b, bx, by);
      dpt(a, dax, day);
      dpt(b, dbx, dby);
      // The last piece ends exactly on the requested point instead of the computed one, so
      // rounding does not shift the commands that follow.
      if (i == n - 1) bx = x, by = y;
      cubic(ax + k * dax, ay + k * day, bx - k * dbx, by - k * dby, bx, by);
    }
  }
};

std::vector<Segment> parse_path_data(std::string_view s) {
  PathBuilder p;
  char cmd = 0;
  // Kept in absolute coordinates. C and S store their second control point here, Q and T their
  // quadratic one; `prev` tells whether the stored point is of the right sort to reflect.
  double lcx = 0, lcy = 0;  // the last control point, for S and T
  char prev = 0;
  // Arc flags are single characters and may touch what follows, so they cannot be read as numbers:
  // in "a5 5 0 0110 10" the flags are 0 and 1 and the end point is 10 10.
  auto flag = [&](std::string_view& t) -> std::optional<bool> {
    while (!t.empty() && (is_space(t[0]) || t[0] == ',')) t.remove_prefix(1);
    if (t.empty() || (t[0] != '0' && t[0] != '1')) return std::nullopt;
    bool f = t[0] == '1';
    t.remove_prefix(1);
    return f;
  };
  while (true) {
    while (!s.empty() && (is_space(s[0]) || s[0] == ',')) s.remove_prefix(1);
    if (s.empty()) break;
    // A letter sets the command, and numbers without one repeat the last command. Numbers before
    // any letter end the path at once.
    if (std::isalpha(static_cast<unsigned char>(s[0]))) {
      cmd = s[0];
      s.remove_prefix(1);
      if (cmd == 'Z' || cmd == 'z') {
        // A close takes no arguments, so it is handled before any number is read. `cmd` stays on
        // it, and numbers that follow directly reach the switch's default case and end the path.
        p.close();
        prev = cmd;
        continue;
      }
    } else if (cmd == 0) {
      break;
    }
    bool rel = std::islower(static_cast<unsigned char>(cmd));
    // Relative coordinates are made absolute here by adding the current point, so the builder
    // deals in absolute ones alone.
    double ox = rel ? p.cx : 0, oy = rel ? p.cy : 0;
    std::optional<double> a, b, c, d, e, f;
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    bool ok = true;
    switch (up) {
      case 'M':
        if (!(a = take_number(s)) || !(b = take_number(s))) { ok = false; break; }
        p.move(ox + *a, oy + *b);
        // Further pairs after a move are lines: "M0 0 10 0" is a move and a line. The case is
        // kept, so they stay relative after 'm'.
        cmd = rel ? 'l' : 'L';
        break;
      case 'L':
        if (!(a = take_number(s)) || !(b = take_number(s))) { ok = false; break; }
        // A path that starts with some other drawing command gets a move to the origin first, so
        // that the segment has a start. The same guard stands in the other drawing cases.
        if (p.segs.empty()) p.move(0, 0);
        p.line(ox + *a, oy + *b);
        break;
      case 'H':
        if (!(a = take_number(s))) { ok = false; break; }
        if (p.segs.empty()) p.move(0, 0);
        p.line(ox + *a, p.cy);
        break;
      case 'V':
        if (!(a = take_number(s))) { ok = false; break; }
        if (p.segs.empty()) p.move(0, 0);
        p.line(p.cx, oy + *a);
        break;
      case 'C':
        if (!(a = take_number(s)) || !(b = take_number(s)) || !(c = take_number(s)) || !(d = take_number(s)) ||
            !(e = take_number(s)) || !(f = take_number(s))) { ok = false; break; }
        if (p.segs.empty()) p.move(0, 0);
        p.cubic(ox + *a, oy + *b, ox + *c, oy + *d, ox + *e, oy + *f);
        lcx = ox + *c, lcy = oy + *d;
        break;
      case 'S': {
        if (!(c = take_number(s)) || !(d = take_number(s)) || !(e = take_number(s)) || !(f = take_number(s))) { ok = false; break; }
        if (p.segs.empty()) p.move(0, 0);
        char pu = static_cast<char>(std::toupper(static_cast<unsigned char>(prev)));
        // The first control point mirrors the previous curve's second one about the current point.
        // With the point at (10, 5) and the old control at (8, 2) it is (12, 8). After any other
        // command it is the current point itself.
        double x1 = pu == 'C' || pu == 'S' ? 2 * p.cx - lcx : p.cx, y1 = pu == 'C' || pu == 'S' ? 2 * p.cy - lcy : p.cy;
        p.cubic(x1, y1, ox + *c, oy + *d, ox + *e, oy + *f);
        lcx = ox + *c, lcy = oy + *d;
        break;
      }
      case 'Q': case 'T': {
        double qx, qy;
        if (up == 'Q') {
          if (!(a = take_number(s)) || !(b = take_number(s))) { ok = false; break; }
          qx = ox + *a, qy = oy + *b;
        } else {
          char pu = static_cast<char>(std::toupper(static_cast<unsigned char>(prev)));
          qx = pu == 'Q' || pu == 'T' ? 2 * p.cx - lcx : p.cx;
          qy = pu == 'Q' || pu == 'T' ? 2 * p.cy - lcy : p.cy;
        }
        if (!(e = take_number(s)) || !(f = take_number(s))) { ok = false; break; }
        if (p.segs.empty()) p.move(0, 0);
        double x0 = p.cx, y0 = p.cy, x = ox + *e, y = oy + *f;
        // A quadratic written as a cubic: each control point lies two thirds of the way from its
        // end to the quadratic's control. Along one axis with 0, 3 and 6 the controls are 2 and 4.
        p.cubic(x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0), x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), x, y);
        // The quadratic control is stored rather than the cubic ones, because T reflects that one.
        lcx = qx, lcy = qy;
        break;
      }
      case 'A': {
        std::optional<bool> large, sweep;
        if (!(a = take_number(s)) || !(b = take_number(s)) || !(c = take_number(s)) || !(large = flag(s)) ||
            !(sweep = flag(s)) || !(e = take_number(s)) || !(f = take_number(s))) { ok = false; break; }
        if (p.segs.empty()) p.move(0, 0);
        p.arc(*a, *b, *c, *large, *sweep, ox + *e, oy + *f);
        break;
      }
      default:
        ok = false;
    }
    // A bad number ends the path where it stands, as renderers do.
    if (!ok) break;
    // Reached only when the command was read in full. After a move this holds the line command it
    // turned into, which no curve reflects from.
    prev = cmd;
  }
  return std::move(p.segs);
}

// ---- styles ---------------------------------------------------------------------------------

struct Paint {
  // `Current` is kept unresolved on purpose: an inherited currentColor takes the colour of the
  // element that paints, not of the one that declared it.
  enum class Kind : uint8_t { None, Color, Current, Server } kind = Kind::None;
  Rgb color;
  float alpha = 1;
  // A server: the element it names, and the colour painted where the server cannot be (none
  // when `fallback` is false).
  uint32_t node = 0;
  // Set only when the fallback is a plain colour, which then sits in `color` and `alpha`.
  bool fallback = false;
};

// A box in user space; empty when x1 < x0.
struct Box {
  // The infinities are turned inside out, so the first point added sets all four sides.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(double x, double y) { x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y); }
  // Written as a negated test so that a NaN side also counts as empty. A box without width or
  // height is not empty: a horizontal line has one.
  bool empty() const { return !(x1 >= x0 && y1 >= y0); }
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

Box box_of(const std::vector<Segment>& segs) {
  Box b;
  for (const Segment& g : segs) {
    // A close adds no point of its own. Control points count too, so the box holds the whole curve
    // but can be larger than it.
    if (g.kind == Segment::Kind::Close) continue;
    b.add(g.x, g.y);
    if (g.kind == Segment::Kind::Cubic) b.add(g.x1, g.y1), b.add(g.x2, g.y2);
  }
  return b;
}

// How deep patterns and masks may draw one another.
constexpr int kMaxServerDepth = 16;

// The defaults are the initial values of the properties: a black fill, no stroke, a 16 pixel font.
// Content of patterns, masks and markers starts from them instead of from the element that uses
// it.
struct Style {
  Paint fill{Paint::Kind::Color, {}, 1};
  Paint stroke;
  float fill_opacity = 1, stroke_opacity = 1;
  bool fill_even_odd = false, clip_even_odd = false;
  double stroke_width = 1, miter = 4, dash_offset = 0;
  // Caps are 0 butt, 1 round, 2 square; joins are 0 miter, 1 round, 2 bevel, as `cascade` sets
  // them.
  uint8_t cap = 0, join = 0;
  // Empty for a solid line.
  std::vector<double> dash;
  Rgb color;
  std::string font_family;
  double font_size = 16;
  uint16_t font_weight = 400;
  FontStyle font_style = FontStyle::Normal;
  Stretch font_stretch = Stretch::Normal;
  uint8_t anchor = 0;  // start, middle, end
  double letter_spacing = 0, word_spacing = 0;
  bool visible = true;
  // The marker elements at the start, the middle vertices and the end; kNoNode: none.
  uint32_t markers[3] = {kNoNode, kNoNode, kNoNode};
};

// What a paint resolves to on an element with the box: nothing, a colour, or a server.
struct Resolved {
  bool paints = false;
  Rgb color;
  float alpha = 1;
  std::optional<Server> server;
};

// An element waiting in the walk.
struct Frame {
  uint32_t node;
  uint32_t parent;  // group
  // An index rather than a pointer, since the vector of styles grows while frames wait.
  uint32_t style;   // the parent's, in the walk's styles
  int use_depth = 0;
  Affine extra;  // a `use` element's offset, applied to the node it shows
  bool root = false;
};

struct Parser {
  // Held by reference, as are the options, so both must outlive the parser. The node vector must
  // also stay in place: a node's index is found by subtracting the vector's start from the node's
  // address.
  const XmlDoc& doc;
  const Options& options;
  Tree tree;
  std::unordered_map<std::string, uint32_t> ids;
  std::unordered_set<uint32_t> active_uses;
  // Declarations from `<style>` sheets per element, in cascade order (later wins); important
  // ones separately, as they beat the `style` attribute.
  std::unordered_map<uint32_t, std::vector<std::pair<std::string, std::string>>> sheet, sheet_important;
  // Set once from the root's view box or size, in user units; nested viewports do not change it.
  double vw = 100, vh = 100;  // the viewport for percentages
  // How many SVG images hold this one as a data URL.
  int nesting = 0;
  // The trees of SVG data URLs by their image element, parsed once however often `use` shows
  // them; null when they do not load.
  std::unordered_map<uint32_t, std::shared_ptr<const Tree>> nested;
  // Patterns and masks whose content is being built, and how many.
  std::unordered_set<uint32_t> active_servers;
  // Counts the nesting of patterns, masks, markers and filter images together, against one limit.
  // Each of them raises it around the building of its content.
  int server_depth = 0;
  // Holds only servers that ignore the element's box; one in box units gives a different answer
  // for each box.
  std::unordered_map<uint32_t, Resolved> user_space_servers;
  // Pattern content already built, by the pattern and the tile's and content's sizes: patterns in
  // box units on boxes of one size draw one cell, placed apart.
  std::map<std::tuple<uint32_t, double, double, double, double>, uint32_t> pattern_cells;
  // Whether the document's text names these properties at all: most documents never do, and
  // then no element is asked for them.
  struct {
    // True is the cautious default, as it merely costs lookups. A false value makes the matching
    // lookup return at once for all elements.
    bool mask = true, filter = true, clip = true;
  } mentions;
  // Groups whose mask waits for their content's box: the group, its element and the depth of
  // servers it was built at.
  std::vector<std::tuple<uint32_t, uint32_t, int>> pending_masks;
  // The group and the element that names the filter, in the order they were met.
  std::vector<std::pair<uint32_t, uint32_t>> pending_filters;

  // Every declaration of the element in cascade order, later ones winning: presentation
  // attributes, the sheets' rules, the style attribute, then the sheets' important rules.
  template <class F>
  void each_decl(const XmlNode& n, F&& f) const {
    const std::string* style = nullptr;
    for (const auto& [k, v] : n.attrs) {
      if (k == "style") style = &v;
      f(std::string_view(k), std::string_view(v));
    }
    // The index comes from the address, so `n` has to be an element of the document's vector and
    // not a copy.
    uint32_t id = static_cast<uint32_t>(&n - doc.nodes.data());
    auto from_sheet = [&](const auto& table) {
      if (table.empty()) return;
      auto it = table.find(id);
      if (it == table.end()) return;
      for (const auto& [k, v] : it->second) f(std::string_view(k), std::string_view(v));
    };
    from_sheet(sheet);
    if (style) {
      std::string_view s = *style;
      while (!s.empty()) {
        size_t semi = s.find(';');
        std::string_view decl = s.substr(0, semi);
        s = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
        size_t colon = decl.find(':');
        // A declaration without a colon is skipped, and so is the empty piece after a trailing
        // semicolon.
        if (colon == std::string_view::npos) continue;
        std::string_view value = trim(decl.substr(colon + 1));
        // Strips the 10 characters of the marker, so "red !important" hands on "red".
        if (value.ends_with("!important")) value = trim(value.substr(0, value.size() - 10));
        f(trim(decl.substr(0, colon)), value);
      }
    }
    from_sheet(sheet_important);
  }

  // The property as the element gives it; nothing when absent or inherited.
  std::optional<std::string_view> prop(const XmlNode& n, std::string_view key) const {
    std::optional<std::string_view> found;
    // Later declarations overwrite earlier ones, so the last in cascade order stays. An "inherit"
    // in that place counts as nothing given, even when an earlier declaration had a value.
    each_decl(n, [&](std::string_view k, std::string_view v) {
      if (k == key) found = v;
    });
    if (found && trim(*found) == "inherit") return std::nullopt;
    return found;
  }

  double resolve_len(const Length& l, double font_size, double reference) const {
    switch (l.unit) {
      case Length::Unit::None: return l.value;
      // The reference is what 100% stands for, usually a side of the viewport: 25% of 200 is 50.
      case Length::Unit::Percent: return l.value / 100 * reference;
      case Length::Unit::Em: return l.value * font_size;
      case Length::Unit::Ex: return l.value * font_size / 2;
    }
    return l.value;
  }

  double len(const XmlNode& n, std::string_view key, const Style& st, double reference, double fallback = 0) const {
    std::optional<std::string_view> v = prop(n, key);
    if (!v) return fallback;
    std::optional<Length> l = parse_length(*v);
    // An unreadable length is treated like an absent one.
    return l ? resolve_len(*l, st.font_size, reference) : fallback;
  }

  // The reference for lengths that belong to neither axis, such as radii and stroke widths. It
  // equals the side for a square viewport: 100 by 100 gives 100.
  double diag() const { return std::sqrt((vw * vw + vh * vh) / 2); }

  Paint paint(std::string_view v, const Paint& inherited) const {
    v = trim(v);
    if (v == "none") return Paint{};
    if (v == "currentColor") return Paint{Paint::Kind::Current, {}, 1};
    if (v.starts_with("url(")) {
      size_t hash = v.find('#'), close = v.find(')');
      Paint fallback;
      if (close != std::string_view::npos) {
        std::string_view rest = trim(v.substr(close + 1));
        // What follows the parenthesis is a paint of its own and is read by the same function. In
        // "url(#g) red" red is kept in case the server cannot paint.
        if (!rest.empty()) fallback = paint(rest, inherited);
      }
      if (hash != std::string_view::npos && close != std::string_view::npos && close > hash) {
        auto it = ids.find(std::string(v.substr(hash + 1, close - hash - 1)));
        if (it != ids.end()) {
          const std::string& name = doc.nodes[it->second].name;
          if (name == "linearGradient" || name == "radialGradient" || name == "pattern") {
            // Starting from the fallback carries its colour and alpha along inside the server
            // paint, where `resolve` can reach them.
            Paint p = fallback;
            p.kind = Paint::Kind::Server;
            p.node = it->second;
            p.fallback = fallback.kind == Paint::Kind::Color;
            return p;
          }
        }
      }
      // A missing server paints the fallback colour, else nothing.
      return fallback;
    }
    if (auto c = parse_color(v)) return Paint{Paint::Kind::Color, c->first, c->second};
    // An unreadable paint leaves the parent's in force.
    return inherited;
  }

  static float opacity_of(const std::optional<std::string_view>& v, float fallback) {
    if (!v) return fallback;
    std::string_view s = trim(*v);
    std::optional<double> n = take_number(s);
    if (!n) return fallback;
    // Accepts both forms, so "50%" and "0.5" are equal. The result is clamped to 0..1, and
    // gradient offsets are read through here as well.
    if (trim(s) == "%") *n /= 100;
    return static_cast<float>(std::clamp(*n, 0.0, 1.0));
  }

  // The inherited properties, in the order the cascade applies them: font sizes before lengths.
  enum Inherited : uint8_t {
    // These values index the names in `cascade`, so the two lists must keep the same order. The
    // three marker positions must also stay next to each other, start first, since a loop adds 0
    // to 2 to the first of them.
    kColor, kFontSize, kFill, kStroke, kFillOpacity, kStrokeOpacity, kFillRule, kClipRule, kStrokeWidth,
    kStrokeMiterlimit, kStrokeLinecap, kStrokeLinejoin, kStrokeDasharray, kStrokeDashoffset, kFontFamily,
    kFontWeight, kFontStyle, kFontStretch, kTextAnchor, kLetterSpacing, kWordSpacing, kVisibility,
    kMarker, kMarkerStart, kMarkerMid, kMarkerEnd, kInheritedCount
  };

  Style cascade(const XmlNode& n, const Style& parent) const {
    static constexpr std::string_view kNames[] = {
        "color",          "font-size",        "fill",           "stroke",       "fill-opacity",
        "stroke-opacity", "fill-rule",        "clip-rule",      "stroke-width", "stroke-miterlimit",
        "stroke-linecap", "stroke-linejoin",  "stroke-dasharray", "stroke-dashoffset", "font-family",
        "font-weight",    "font-style",       "font-stretch",   "text-anchor",  "letter-spacing",
        "word-spacing",   "visibility",       "marker",         "marker-start", "marker-mid",
        "marker-end"};
    static const std::unordered_map<std::string_view, uint8_t> kIndex = [] {
      std::unordered_map<std::string_view, uint8_t> m;
      for (uint8_t i = 0; i < kInheritedCount; i++) m.emplace(kNames[i], i);
      return m;
    }();
    // One pass over the declarations; "inherit" keeps the parent's value.
    std::optional<std::string_view> d[kInheritedCount];
    // Collects the winning text of each property first and applies them afterwards in a fixed
    // order. That way the order of attributes in the document cannot decide, for example, which
    // font size an em refers to.
    each_decl(n, [&](std::string_view k, std::string_view v) {
      auto it = kIndex.find(k);
      if (it == kIndex.end()) return;
      if (trim(v) == "inherit") {
        // Also clears an earlier declaration of the same property, so the parent's value stands.
        d[it->second].reset();
      } else {
        d[it->second] = v;
      }
    });
    Style st = parent;
    // Reads the font size from `st`, so it may be called only after that has been updated.
    auto length = [&](Inherited which, double reference, double fallback) {
      if (!d[which]) return fallback;
      std::optional<Length> l = parse_length(*d[which]);
      return l ? resolve_len(*l, st.font_size, reference) : fallback;
    };
    if (auto v = d[kColor])
      if (auto c = parse_color(*v)) st.color = c->first;
    if (auto v = d[kFontSize]) {
      std::string_view s = trim(*v);
      if (auto l = parse_length(s)) {
        // Font sizes refer to the parent's size, not to the one being set: with a parent of 16,
        // both "150%" and "1.5em" give 24.
        st.font_size = l->unit == Length::Unit::Percent ? l->value / 100 * parent.font_size
                                                        : resolve_len(*l, parent.font_size, parent.font_size);
      }
    }
    if (auto v = d[kFill]) st.fill = paint(*v, parent.fill);
    if (auto v = d[kStroke]) st.stroke = paint(*v, parent.stroke);
    st.fill_opacity = opacity_of(d[kFillOpacity], st.fill_opacity);
    st.stroke_opacity = opacity_of(d[kStrokeOpacity], st.stroke_opacity);
    if (auto v = d[kFillRule]) st.fill_even_odd = trim(*v) == "evenodd";
    if (auto v = d[kClipRule]) st.clip_even_odd = trim(*v) == "evenodd";
    // A negative width becomes 0, for which `stroke_of` draws no stroke.
    st.stroke_width = std::max(0.0, length(kStrokeWidth, diag(), st.stroke_width));
    if (auto v = d[kStrokeMiterlimit]) {
      std::string_view m = *v;
      if (auto num = take_number(m)) st.miter = std::max(1.0, *num);
    }
    if (auto v = d[kStrokeLinecap]) st.cap = *v == "round" ? 1 : *v == "square" ? 2 : 0;
    if (auto v = d[kStrokeLinejoin]) st.join = *v == "round" ? 1 : *v == "bevel" ? 2 : 0;
    if (auto v = d[kStrokeDasharray]) {
      st.dash = trim(*v) == "none" ? std::vector<double>{} : number_list(*v);
      // One negative or infinite entry, or a sum that is not above zero, drops the pattern and
      // leaves a solid line. A list of zeros would otherwise never advance along the path.
      bool bad = std::any_of(st.dash.begin(), st.dash.end(), [](double d) { return !(d >= 0) || !std::isfinite(d); });
      double sum = 0;
      for (double d : st.dash) sum += d;
      if (bad || !(sum > 0) || !std::isfinite(sum)) st.dash.clear();
      if (st.dash.size() % 2 == 1) st.dash.insert(st.dash.end(), st.dash.begin(), st.dash.end());
    }
    st.dash_offset = length(kStrokeDashoffset, diag(), st.dash_offset);
    if (!std::isfinite(st.dash_offset)) st.dash_offset = 0;
    if (auto v = d[kFontFamily]) st.font_family = *v;
    if (auto v = d[kFontWeight]) {
      std::string_view s = trim(*v);
      if (s == "normal") st.font_weight = 400;
      else if (s == "bold") st.font_weight = 700;
      else if (s == "bolder") st.font_weight = static_cast<uint16_t>(std::min(900, parent.font_weight + 300));
      else if (s == "lighter") st.font_weight = static_cast<uint16_t>(std::max(100, parent.font_weight - 300));
      else if (auto num = take_number(s)) st.font_weight = static_cast<uint16_t>(std::clamp(*num, 1.0, 1000.0));
    }
    if (auto v = d[kFontStyle])
      st.font_style = *v == "italic" ? FontStyle::Italic : *v == "oblique" ? FontStyle::Oblique : FontStyle::Normal;
    if (auto v = d[kFontStretch]) {
      static constexpr std::string_view names[] = {"ultra-condensed", "extra-condensed", "condensed",
                                                   "semi-condensed",  "normal",          "semi-expanded",
                                                   "expanded",        "extra-expanded",  "ultra-expanded"};
      // The names stand in the order of the enumeration, so the index converts directly. An
      // unknown name keeps the inherited width.
      for (size_t i = 0; i < 9; i++)
        if (trim(*v) == names[i]) st.font_stretch = static_cast<Stretch>(i);
    }
    if (auto v = d[kTextAnchor]) st.anchor = *v == "middle" ? 1 : *v == "end" ? 2 : 0;
    if (auto v = d[kLetterSpacing])
      if (auto l = parse_length(*v)) st.letter_spacing = resolve_len(*l, st.font_size, vw);
    if (auto v = d[kWordSpacing])
      if (auto l = parse_length(*v)) st.word_spacing = resolve_len(*l, st.font_size, vw);
    // Any other value hides. A hidden group is still walked, so a child that sets "visible" again
    // does draw.
    if (auto v = d[kVisibility]) st.visible = trim(*v) == "visible";
    auto marker = [&](std::string_view v) {
      std::optional<std::string_view> id = url_id(v);
      if (!id) return kNoNode;
      auto it = ids.find(std::string(*id));
      return it != ids.end() && doc.nodes[it->second].name == "marker" ? it->second : kNoNode;
    };
    // The shorthand goes first, so a specific marker property wins over it wherever the two stand
    // in the document. A name that leads to no marker element gives none.
    if (auto v = d[kMarker]) st.markers[0] = st.markers[1] = st.markers[2] = marker(*v);
    for (int i = 0; i < 3; i++)
      if (auto v = d[kMarkerStart + i]) st.markers[i] = marker(*v);
    return st;
  }


  Resolved resolve(const Paint& p, const Style& st, const Box* box) {
    switch (p.kind) {
      case Paint::Kind::None: return {};
      case Paint::Kind::Color: return {true, p.color, p.alpha, std::nullopt};
      // The element's own colour at the time of painting, which makes an inherited currentColor
      // follow the child.
      case Paint::Kind::Current: return {true, st.color, 1, std::nullopt};
      case Paint::Kind::Server: break;
    }
    Resolved r = server(p.node, box);
    // The server could not paint, for instance because the box has no width, so the colour written
    // after it steps in.
    if (!r.paints && p.fallback) return {true, p.color, p.alpha, std::nullopt};
    return r;
  }

  std::optional<Fill> fill_of(const Style& st, const Box* box = nullptr) {
    // The box is null for text that is not laid out yet. The opacities multiply: 0.5 on the
    // property and 0.5 in the colour give 0.25.
    Resolved r = resolve(st.fill, st, box);
    if (!r.paints) return std::nullopt;
    return Fill{r.color, st.fill_opacity * r.alpha, st.fill_even_odd, r.server};
  }

  std::optional<Stroke> stroke_of(const Style& st, const Box* box = nullptr) {
    // The negated comparison also rejects NaN.
    if (!(st.stroke_width > 0) || !std::isfinite(st.stroke_width)) return std::nullopt;
    Resolved r = resolve(st.stroke, st, box);
    if (!r.paints) return std::nullopt;
    Stroke s;
    s.color = r.color;
    s.opacity = st.stroke_opacity * r.alpha;
    s.server = r.server;
    s.width = st.stroke_width;
    s.cap = st.cap;
    s.join = st.join;
    s.miter_limit = st.miter;
    s.dash = st.dash;
    s.dash_offset = st.dash_offset;
    return s;
  }

  // The element and the ones its href chain names, of the same family, each once.
  std::vector<uint32_t> chain(uint32_t node, bool gradients) const {
    std::vector<uint32_t> out{node};
    // The cap and the search for repeats both end a chain that loops. Linear and radial gradients
    // may name one another, while a pattern's chain holds patterns alone.
    while (out.size() < 32) {
      const std::string* href = doc.nodes[out.back()].attr("href");
      if (!href || !href->starts_with("#")) break;
      auto it = ids.find(href->substr(1));
      if (it == ids.end() || std::find(out.begin(), out.end(), it->second) != out.end()) break;
      const std::string& name = doc.nodes[it->second].name;
      bool gradient = name == "linearGradient" || name == "radialGradient";
      if (gradients ? !gradient : name != "pattern") break;
      out.push_back(it->second);
    }
    return out;
  }

  const std::string* chain_attr(const std::vector<uint32_t>& c, std::string_view key) const {
    // The nearest element in the chain that has the attribute wins, so an element overrides what
    // it refers to.
    for (uint32_t n : c)
      if (const std::string* v = doc.nodes[n].attr(key)) return v;
    return nullptr;
  }

  // A length of a server: a fraction of the box when `bbox`, else against the viewport side.
  std::optional<double> server_len(const std::string* v, bool bbox, double reference) const {
    if (!v) return std::nullopt;
    std::optional<Length> l = parse_length(*v);
    if (!l) return std::nullopt;
    // In box units a plain number is already a fraction, so "0.5" and "50%" both give 0.5.
    if (bbox) return l->unit == Length::Unit::Percent ? l->value / 100 : l->value;
    // Servers have no font size of their own here, so font units count from 16.
    return resolve_len(*l, 16, reference);
  }
  // The region of a mask or filter: x, y, width and height, by default 10% beyond the box (or
  // the viewport) on every side, in user space.
  std::array<double, 4> effect_region(const XmlNode& e, bool bbox, const Box* box) const {
    // With box units the caller must have checked that there is a box. For a box from 20 to 120
    // the default starts at 20 - 0.1 × 100 = 10 and is 120 wide.
    double x = server_len(e.attr("x"), bbox, vw).value_or(bbox ? -0.1 : -0.1 * vw);
    double y = server_len(e.attr("y"), bbox, vh).value_or(bbox ? -0.1 : -0.1 * vh);
    double w = server_len(e.attr("width"), bbox, vw).value_or(bbox ? 1.2 : 1.2 * vw);
    double h = server_len(e.attr("height"), bbox, vh).value_or(bbox ? 1.2 : 1.2 * vh);
    if (bbox) {
      x = box->x0 + x * box->width(), y = box->y0 + y * box->height();
      w *= box->width(), h *= box->height();
    }
    return {x, y, w, h};
  }


  Resolved server(uint32_t node, const Box* box) {
    // Servers in user space give the same answer on every element: resolved once.
    if (auto it = user_space_servers.find(node); it != user_space_servers.end()) return it->second;
    const std::string& name = doc.nodes[node].name;
    if (name == "pattern") return pattern_server(node, box);
    std::vector<uint32_t> c = chain(node, true);
    // The stops of the first element in the chain that has any.
    std::vector<GradientStop> stops;
    for (uint32_t n : c) {
      for (uint32_t k = doc.nodes[n].first_child; k != kNoNode; k = doc.nodes[k].next) {
        const XmlNode& stop = doc.nodes[k];
        if (stop.name != "stop") continue;
        // Caps the number of stops a single gradient can bring in.
        if (stops.size() >= 4096) break;
        float offset = 0;
        if (std::optional<std::string_view> o = prop(stop, "offset")) offset = opacity_of(o, 0);
        // Offsets may not go backwards, so one below its predecessor is raised to it: 0.6 followed
        // by 0.4 gives 0.6 twice.
        if (!stops.empty()) offset = std::max(offset, stops.back().offset);
        std::optional<std::string_view> color = prop(stop, "stop-color");
        auto parsed = parse_color(color ? *color : "black");
        if (color && trim(*color) == "currentColor") parsed = std::pair{cascade(stop, Style{}).color, 1.0f};
        if (!parsed) parsed = std::pair{Rgb{}, 1.0f};
        float alpha = parsed->second * opacity_of(prop(stop, "stop-opacity"), 1);
        stops.push_back(GradientStop{offset, parsed->first, alpha});
      }
      if (!stops.empty()) break;
    }
    if (stops.empty()) return {};
    // A single stop is a plain colour and needs no gradient. No stops at all paint nothing, which
    // lets the fallback colour through.
    if (stops.size() == 1) return {true, stops[0].color, stops[0].opacity, std::nullopt};
    const std::string* units = chain_attr(c, "gradientUnits");
    bool bbox = !units || *units != "userSpaceOnUse";
    Gradient g;
    g.kind = name == "linearGradient" ? Gradient::Kind::Linear : Gradient::Kind::Radial;
    if (const std::string* spread = chain_attr(c, "spreadMethod"))
      g.spread = *spread == "reflect" ? Gradient::Spread::Reflect
                 : *spread == "repeat" ? Gradient::Spread::Repeat
                                       : Gradient::Spread::Pad;
    auto get = [&](std::string_view key, double reference, double fallback) {
      return server_len(chain_attr(c, key), bbox, reference).value_or(fallback);
    };
    if (g.kind == Gradient::Kind::Linear) {
      // A linear gradient stores its two end points, by default from the left side to the right.
      g.coords[0] = get("x1", vw, 0);
      g.coords[1] = get("y1", vh, 0);
      g.coords[2] = get("x2", vw, bbox ? 1 : vw);
      g.coords[3] = get("y2", vh, 0);
    } else {
      // A radial one stores centre, radius, focal point and focal radius. The centre is read first
      // because the focal point defaults to it.
      double cx = get("cx", vw, bbox ? 0.5 : vw / 2), cy = get("cy", vh, bbox ? 0.5 : vh / 2);
      g.coords[0] = cx;
      g.coords[1] = cy;
      g.coords[2] = get("r", diag(), bbox ? 0.5 : diag() / 2);
      g.coords[3] = get("fx", vw, cx);
      g.coords[4] = get("fy", vh, cy);
      g.coords[5] = get("fr", diag(), 0);
      // Without a radius the whole area lies beyond the last stop and takes its colour.
      if (!(g.coords[2] > 0)) return {true, stops.back().color, stops.back().opacity, std::nullopt};
    }
    if (bbox) {
      // Without a box the first stop paints (text asks again with its box once laid out); a box
      // without width or height gives the server nothing to span.
      if (!box) return {true, g.stops.empty() ? stops[0].color : g.stops[0].color, stops[0].opacity, std::nullopt};
      if (box->empty() || !(box->width() > 0) || !(box->height() > 0)) return {};
      // Maps the unit square onto the box. The gradient's own transform is composed on the right,
      // so it acts first, still in fractions of the box.
      g.transform = Affine{box->width(), 0, 0, box->height(), box->x0, box->y0};
    }
    if (const std::string* t = chain_attr(c, "gradientTransform"))
      if (auto m = parse_transform(*t)) g.transform = g.transform.then(*m);
    g.stops = std::move(stops);
    // The size is read before the push, so it is the index the gradient is about to get.
    Resolved r{true, g.stops[0].color, 1, Server{Server::Kind::Gradient, static_cast<uint32_t>(tree.gradients.size())}};
    tree.gradients.push_back(std::move(g));
    if (!bbox) user_space_servers.emplace(node, r);
    return r;
  }

  Resolved pattern_server(uint32_t node, const Box* box) {
    // A pattern that meets itself while its content is being drawn, or one nested too deep, paints
    // nothing.
    if (server_depth >= kMaxServerDepth || active_servers.count(node)) return {};
    std::vector<uint32_t> c = chain(node, false);
    const std::string* units = chain_attr(c, "patternUnits");
    bool bbox = !units || *units != "userSpaceOnUse";
    const std::string* content_units = chain_attr(c, "patternContentUnits");
    bool content_bbox = content_units && *content_units == "objectBoundingBox";
    // Either kind of box unit needs a box with some width and height to measure against.
    if ((bbox || content_bbox) && (!box || box->empty() || !(box->width() > 0) || !(box->height() > 0))) return {};
    double x = server_len(chain_attr(c, "x"), bbox, vw).value_or(0);
    double y = server_len(chain_attr(c, "y"), bbox, vh).value_or(0);
    double w = server_len(chain_attr(c, "width"), bbox, vw).value_or(0);
    double h = server_len(chain_attr(c, "height"), bbox, vh).value_or(0);
    if (bbox) {
      x = box->x0 + x * box->width(), y = box->y0 + y * box->height();
      w *= box->width(), h *= box->height();
    }
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return {};
    Pattern pat;
    pat.width = w;
    pat.height = h;
    if (const std::string* t = chain_attr(c, "patternTransform"))
      if (auto m = parse_transform(*t)) pat.transform = *m;
    // The tile's origin is added on the inner side, so the pattern's transform also moves and
    // turns the origin.
    pat.transform = pat.transform.then(Affine{1, 0, 0, 1, x, y});
    // The content: of the first element in the chain that has any.
    uint32_t content = node;
    for (uint32_t n : c) {
      bool any = false;
      for (uint32_t k = doc.nodes[n].first_child; k != kNoNode && !any; k = doc.nodes[k].next) any = !doc.nodes[k].is_text();
      if (any) {
        content = n;
        break;
      }
    }
    Group inner;
    std::vector<double> vb = chain_attr(c, "viewBox") ? number_list(*chain_attr(c, "viewBox")) : std::vector<double>{};
    if (vb.size() == 4 && vb[2] > 0 && vb[3] > 0) {
      const std::string* par = chain_attr(c, "preserveAspectRatio");
      // A view box takes precedence over the content units and maps its area onto the tile.
      inner.transform = fit(vb[0], vb[1], vb[2], vb[3], par ? std::string_view(*par) : "xMidYMid", w, h);
    } else if (content_bbox) {
      // Scales only; the position is already in the pattern's transform.
      inner.transform = Affine{box->width(), 0, 0, box->height(), 0, 0};
    }
    // The box sizes enter the key only if the content is measured in them. Two boxes of equal size
    // at different places then share one cell and differ just in the transform.
    auto cell_key = std::tuple{node, w, h, content_bbox ? box->width() : 0.0, content_bbox ? box->height() : 0.0};
    auto cell = pattern_cells.find(cell_key);
    bool fresh = cell == pattern_cells.end();
    pat.group = fresh ? static_cast<uint32_t>(tree.groups.size()) : cell->second;
    uint32_t index = static_cast<uint32_t>(tree.patterns.size());
    // Pushed before the content is built, because that content may add patterns of its own and
    // `index` must still point here.
    tree.patterns.push_back(pat);
    if (fresh) {
      tree.groups.push_back(std::move(inner));
      pattern_cells.emplace(cell_key, pat.group);
      active_servers.insert(node);
      server_depth++;
      // The content inherits from the pattern element with fresh defaults, not from the shape it
      // paints. The depth and the active set are raised around the call and put back after it.
      build_children(content, pat.group, cascade(doc.nodes[content], Style{}));
      server_depth--;
      active_servers.erase(node);
    }
    Resolved r{true, Rgb{}, 1, Server{Server::Kind::Pattern, index}};
    if (!bbox && !content_bbox) user_space_servers.emplace(node, r);
    return r;
  }

  // The mask the element names, its content built; nothing without one. A missing mask hides the
  // element, as an empty one.
  std::optional<uint32_t> mask_of(const XmlNode& n, const Box* box) {
    if (!mentions.mask) return std::nullopt;
    std::optional<std::string_view> v = prop(n, "mask");
    std::optional<std::string_view> id = v ? url_id(*v) : std::nullopt;
    if (!id) return std::nullopt;
    auto it = ids.find(std::string(*id));
    Mask mask;
    mask.group = static_cast<uint32_t>(tree.groups.size());
    // The group exists from the start, so the early returns below hand out a mask with empty
    // content, which hides the element.
    tree.groups.push_back(Group{});
    auto done = [&] {
      tree.masks.push_back(mask);
      return static_cast<uint32_t>(tree.masks.size() - 1);
    };
    if (it == ids.end() || doc.nodes[it->second].name != "mask") return done();
    // A mask drawn inside itself, or too deep, hides what it masks.
    if (server_depth >= kMaxServerDepth || active_servers.count(it->second)) return done();
    const XmlNode& m = doc.nodes[it->second];
    std::optional<std::string_view> type = prop(m, "mask-type");
    mask.alpha = type && trim(*type) == "alpha";
    const std::string* units = m.attr("maskUnits");
    bool bbox = !units || *units != "userSpaceOnUse";
    const std::string* content_units = m.attr("maskContentUnits");
    bool content_bbox = content_units && *content_units == "objectBoundingBox";
    // Box units without a usable box leave the mask empty, and the element hidden.
    if ((bbox || content_bbox) && (!box || box->empty() || !(box->width() > 0) || !(box->height() > 0)))
      return done();
    const std::array<double, 4> area = effect_region(m, bbox, box);
    double x = area[0], y = area[1], w = area[2], h = area[3];
    if (!(w > 0) || !(h > 0)) return done();
    // The region clips the content; the content may sit in box units.
    Clip region;
    PathBuilder p;
    p.move(x, y), p.line(x + w, y), p.line(x + w, y + h), p.line(x, y + h), p.close();
    region.paths.push_back(Path{std::move(p.segs), Fill{}, std::nullopt});
    // The clip sits on the outer group, in user space. The content goes into a second group
    // inside, so its box units do not scale the region.
    tree.groups[mask.group].clip = push_clip(std::move(region));
    uint32_t content = static_cast<uint32_t>(tree.groups.size());
    Group inner;
    // Unlike pattern content, this needs the box's position too, since a mask has no tile that
    // supplies it.
    if (content_bbox) inner.transform = Affine{box->width(), 0, 0, box->height(), box->x0, box->y0};
    tree.groups.push_back(std::move(inner));
    tree.groups[mask.group].children.push_back({NodeRef::Kind::Group, content});
    active_servers.insert(it->second);
    server_depth++;
    build_children(it->second, content, cascade(m, Style{}));
    server_depth--;
    active_servers.erase(it->second);
    return done();
  }

  // The filter the element names, with its region over the box; nothing without one. A missing
  // filter draws nothing, as a filter with an empty region.
  std::optional<uint32_t> filter_of(const XmlNode& n, const Box* box) {
    if (!mentions.filter) return std::nullopt;
    std::optional<std::string_view> v = prop(n, "filter");
    std::optional<std::string_view> id = v ? url_id(*v) : std::nullopt;
    if (!id) return std::nullopt;
    auto it = ids.find(std::string(*id));
    Filter filter;
    // Each way out goes through here, so even an unusable filter is recorded and gets an index.
    auto done = [&] {
      tree.filters.push_back(std::move(filter));
      return static_cast<uint32_t>(tree.filters.size() - 1);
    };
    if (it == ids.end() || doc.nodes[it->second].name != "filter") return done();
    // A filter met again while its own images are drawn draws nothing.
    if (server_depth >= kMaxServerDepth || active_servers.count(it->second)) return done();
    const uint32_t filter_node = it->second;
    const XmlNode& f = doc.nodes[filter_node];
    const std::string* units = f.attr("filterUnits");
    bool bbox = !units || *units != "userSpaceOnUse";
    const std::string* punits = f.attr("primitiveUnits");
    bool pbbox = punits && *punits == "objectBoundingBox";
    bool no_box = !box || box->empty() || !(box->width() > 0) || !(box->height() > 0);
    if ((bbox || pbbox) && no_box) return done();
    const std::array<double, 4> area = effect_region(f, bbox, box);
    double x = area[0], y = area[1], w = area[2], h = area[3];
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return done();
    filter.x = x, filter.y = y, filter.width = w, filter.height = h;
    // Factors that turn lengths in primitive units into user units; they are 1 when the units are
    // user space already.
    double ux = pbbox ? box->width() : 1, uy = pbbox ? box->height() : 1;
    std::unordered_map<std::string, int32_t> results;
    // Resolves an input to a source or to the index of an earlier primitive. An absent or unknown
    // name means the primitive just before, or the source graphic for the first.
    auto input = [&](const XmlNode& e, std::string_view key, int32_t previous) -> int32_t {
      const std::string* in = e.attr(key);
      if (!in) return previous;
      if (*in == "SourceGraphic") return kSourceGraphic;
      if (*in == "SourceAlpha") return kSourceAlpha;
      auto r = results.find(*in);
      return r == results.end() ? previous : r->second;
    };
    auto numbers = [&](const XmlNode& e, std::string_view key) {
      const std::string* v = e.attr(key);
      return v ? number_list(*v) : std::vector<double>{};
    };
    for (uint32_t c = f.first_child; c != kNoNode; c = doc.nodes[c].next) {
      const XmlNode& e = doc.nodes[c];
      if (e.is_text() || e.name.size() < 3 || !e.name.starts_with("fe")) continue;
      // Bounds the work a single filter can ask for; primitives after the 64th are dropped.
      if (filter.primitives.size() >= 64) break;
      int32_t previous = filter.primitives.empty() ? kSourceGraphic : static_cast<int32_t>(filter.primitives.size() - 1);
      FilterPrimitive p;
      p.in = input(e, "in", previous);
      p.in2 = input(e, "in2", previous);
      std::string_view k = e.name;
      // Reads one or two numbers, the second defaulting to the first: "3" blurs equally both ways,
      // "3 1" differently across and down.
      auto pair = [&](std::string_view key, double fallback, double& a, double& b) {
        std::vector<double> v = numbers(e, key);
        a = v.empty() ? fallback : v[0];
        b = v.size() > 1 ? v[1] : a;
      };
      auto flood = [&] {
        std::optional<std::string_view> color = prop(e, "flood-color");
        auto parsed = parse_color(color ? *color : "black");
        if (parsed) p.color = parsed->first;
        // An unreadable colour keeps the primitive's default colour with a full alpha, and the
        // opacity property still multiplies in.
        p.opacity = (parsed ? parsed->second : 1) * opacity_of(prop(e, "flood-opacity"), 1);
      };
      if (k == "feGaussianBlur") {
        p.kind = FilterPrimitive::Kind::Blur;
        pair("stdDeviation", 0, p.x, p.y);
        p.x = std::max(0.0, p.x * ux), p.y = std::max(0.0, p.y * uy);
      } else if (k == "feOffset") {
        p.kind = FilterPrimitive::Kind::Offset;
        p.x = len(e, "dx", Style{}, vw) * ux, p.y = len(e, "dy", Style{}, vh) * uy;
      } else if (k == "feFlood") {
        p.kind = FilterPrimitive::Kind::Flood;
        flood();
      } else if (k == "feDropShadow") {
        p.kind = FilterPrimitive::Kind::DropShadow;
        // Unlike a plain offset, a drop shadow has defaults: 2 for both distances and 2 for the
        // blur.
        p.x = len(e, "dx", Style{}, vw, 2) * ux, p.y = len(e, "dy", Style{}, vh, 2) * uy;
        pair("stdDeviation", 2, p.sx, p.sy);
        p.sx = std::max(0.0, p.sx * ux), p.sy = std::max(0.0, p.sy * uy);
        flood();
      } else if (k == "feBlend") {
        p.kind = FilterPrimitive::Kind::Blend;
        const std::string* m = e.attr("mode");
        static constexpr std::string_view modes[] = {"normal", "multiply", "screen", "darken", "lighten"};
        // The mode is the position in the list, so the order is part of the result. An unknown
        // name leaves the default mode.
        for (uint8_t i = 0; i < 5; i++)
          if (m && *m == modes[i]) p.mode = i;
      } else if (k == "feComposite") {
        p.kind = FilterPrimitive::Kind::Composite;
        const std::string* op = e.attr("operator");
        static constexpr std::string_view ops[] = {"over", "in", "out", "atop", "xor", "arithmetic"};
        for (uint8_t i = 0; i < 6; i++)
          if (op && *op == ops[i]) p.mode = i;
        for (const char* key : {"k1", "k2", "k3", "k4"}) {
          std::vector<double> v = numbers(e, key);
          // Pushed even when absent, so there are four values in the order k1 to k4.
          p.values.push_back(v.empty() ? 0 : v[0]);
        }
      } else if (k == "feMerge") {
        p.kind = FilterPrimitive::Kind::Merge;
        // Layers are kept in document order. A node without an input takes the primitive before
        // the merge, not the layer before it.
        for (uint32_t m = e.first_child; m != kNoNode; m = doc.nodes[m].next)
          if (doc.nodes[m].name == "feMergeNode") p.inputs.push_back(input(doc.nodes[m], "in", previous));
      } else if (k == "feColorMatrix") {
        p.kind = FilterPrimitive::Kind::ColorMatrix;
        const std::string* type = e.attr("type");
        // 0 is a full matrix, 1 saturation, 2 hue rotation, and 3 stands for any other type.
        p.mode = !type || *type == "matrix" ? 0 : *type == "saturate" ? 1 : *type == "hueRotate" ? 2 : 3;
        p.values = numbers(e, "values");
        // A matrix needs exactly 20 numbers; with any other count the input passes through
        // unchanged.
        if (p.mode == 0 && p.values.size() != 20) p.kind = FilterPrimitive::Kind::PassThrough;
        // Gives the one-number modes their default, 1 for saturation and 0 for the rest.
        if (p.values.empty()) p.values.push_back(p.mode == 1 ? 1 : 0);
      } else if (k == "feComponentTransfer") {
        p.kind = FilterPrimitive::Kind::ComponentTransfer;
        static constexpr std::string_view funcs[] = {"feFuncR", "feFuncG", "feFuncB", "feFuncA"};
        for (uint32_t m = e.first_child; m != kNoNode; m = doc.nodes[m].next) {
          const XmlNode& fn = doc.nodes[m];
          for (int i = 0; i < 4; i++) {
            if (fn.name != funcs[i]) continue;
            FilterPrimitive::Transfer& t = p.transfer[i];
            const std::string* type = fn.attr("type");
            // A missing or unknown type is 0, next to 1 table, 2 discrete, 3 linear and 4 gamma.
            t.type = !type ? 0 : *type == "table" ? 1 : *type == "discrete" ? 2 : *type == "linear" ? 3 : *type == "gamma" ? 4 : 0;
            t.table = numbers(fn, "tableValues");
            if (t.table.size() > 256) t.table.resize(256);
            auto one = [&](std::string_view key, double fallback) {
              std::vector<double> v = numbers(fn, key);
              return v.empty() ? fallback : v[0];
            };
            // With these defaults a linear or gamma function without parameters leaves the channel
            // as it is: slope, amplitude and exponent 1, the rest 0.
            t.slope = one("slope", 1), t.intercept = one("intercept", 0), t.amplitude = one("amplitude", 1);
            t.exponent = one("exponent", 1), t.offset = one("offset", 0);
          }
        }
      } else if (k == "feMorphology") {
        p.kind = FilterPrimitive::Kind::Morphology;
        const std::string* op = e.attr("operator");
        p.mode = op && *op == "dilate" ? 1 : 0;
        pair("radius", 0, p.x, p.y);
        p.x = std::max(0.0, p.x * ux), p.y = std::max(0.0, p.y * uy);
      }
      else if (k == "feTile") {
        p.kind = FilterPrimitive::Kind::Tile;
      } else if (k == "feImage") {
        p.kind = FilterPrimitive::Kind::Image;
        // Passes the filtered element along as well, so that the image can refuse to draw it
        // again.
        p.group = filter_image(e, n, filter_node);
      }
      // The rest pass their input on.
      // The subregion: given sides in the primitive units, the filter region's for the others.
      if (e.attr("x") || e.attr("y") || e.attr("width") || e.attr("height")) {
        // One position of the subregion. In box units with the box starting at 10 and 200 wide,
        // "0.25" gives 10 + 0.25 × 200 = 60.
        auto side = [&](std::string_view key, double whole, double origin, double fallback) {
          std::optional<double> v = server_len(e.attr(key), pbbox, whole);
          if (!v) return fallback;
          return pbbox ? origin + *v * whole : *v;
        };
        double bx = pbbox ? box->x0 : 0, by = pbbox ? box->y0 : 0;
        double bw = pbbox ? box->width() : vw, bh = pbbox ? box->height() : vh;
        std::array<double, 4> r{side("x", bw, bx, x), side("y", bh, by, y), 0, 0};
        // An extent has no origin to add, so it is worked out apart from the positions. Given but
        // unreadable it is 0; absent it is the filter region's.
        r[2] = e.attr("width") ? (pbbox ? server_len(e.attr("width"), true, bw).value_or(0) * bw
                                        : server_len(e.attr("width"), false, bw).value_or(0))
                               : w;
        r[3] = e.attr("height") ? (pbbox ? server_len(e.attr("height"), true, bh).value_or(0) * bh
                                         : server_len(e.attr("height"), false, bh).value_or(0))
                                : h;
        if (std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2]) && std::isfinite(r[3])) p.subregion = r;
      }
      // The size before the push is the index this primitive will have. Its inputs were read
      // earlier, so it cannot name itself, and a repeated name refers to the latest primitive that
      // had it.
      if (const std::string* result = e.attr("result")) results[*result] = static_cast<int32_t>(filter.primitives.size());
      // Unknown primitives are pushed too; skipping them would not match the rule that they pass
      // their input on, and later inputs default to the last index.
      filter.primitives.push_back(std::move(p));
    }
    return done();
  }

  // What an feImage draws, built into a group outside the root's tree: the element it names (not
  // the filtered one or one around it, which would draw itself) or an image file, placed by the
  // primitive's x, y, width and height as an image element is.
  std::optional<uint32_t> filter_image(const XmlNode& e, const XmlNode& filtered, uint32_t filter_node) {
    const std::string* href = e.attr("href");
    if (!href || node_count() > kNodeLimit) return std::nullopt;
    std::string_view h = trim(*href);
    std::optional<uint32_t> element;
    if (h.starts_with("#")) {
      auto it = ids.find(std::string(h.substr(1)));
      if (it == ids.end()) return std::nullopt;
      // Climbs from the filtered element to the root and gives up if the wanted element is on the
      // way.
      for (uint32_t a = static_cast<uint32_t>(&filtered - doc.nodes.data()); a != kNoNode; a = doc.nodes[a].parent)
        if (a == it->second) return std::nullopt;
      element = it->second;
    }
    uint32_t group = static_cast<uint32_t>(tree.groups.size());
    tree.groups.push_back(Group{});
    active_servers.insert(filter_node);
    server_depth++;
    if (element)
      walk({{*element, group, 0, 0, {}, false}}, {Style{}});
    else
      add_image(group, e, Style{});
    server_depth--;
    active_servers.erase(filter_node);
    return group;
  }

  // The box of what a group draws, in its own user space.
  Box group_box(uint32_t group) const {
    Box out;
    struct At {
      uint32_t group;
      Affine ctm;
    };
    // Starts with the identity, so the group's own transform is left out while those of the groups
    // inside are included. Clips are not taken into account.
    std::vector<At> stack{{group, Affine{}}};
    auto add = [&](const Affine& m, double x, double y) { out.add(m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f); };
    while (!stack.empty()) {
      At at = stack.back();
      stack.pop_back();
      for (const NodeRef& r : tree.groups[at.group].children) {
        switch (r.kind) {
          case NodeRef::Kind::Group: stack.push_back({r.index, at.ctm.then(tree.groups[r.index].transform)}); break;
          case NodeRef::Kind::Path: {
            Box b = box_of(tree.paths[r.index].segments);
            // All four corners are mapped, because after a rotation any of them can be the
            // outermost.
            if (!b.empty()) add(at.ctm, b.x0, b.y0), add(at.ctm, b.x1, b.y0), add(at.ctm, b.x0, b.y1), add(at.ctm, b.x1, b.y1);
            break;
          }
          case NodeRef::Kind::Image: {
            const Image& im = tree.images[r.index];
            add(at.ctm, im.x, im.y), add(at.ctm, im.x + im.width, im.y + im.height);
            add(at.ctm, im.x + im.width, im.y), add(at.ctm, im.x, im.y + im.height);
            break;
          }
          case NodeRef::Kind::Text: {
            const TextRun& t = tree.texts[r.index];
            // An estimate from the font size instead of the glyph's real outline: for a size of
            // 10, it reaches 8 above the baseline, 2 below it and 6 across.
            for (const Glyph& g : t.glyphs) add(at.ctm, g.x, g.y - t.size * 0.8), add(at.ctm, g.x + t.size * 0.6, g.y + t.size * 0.2);
            break;
          }
        }
      }
    }
    return out;
  }

  // The outline of a basic shape or path element; empty when it draws nothing.
  std::vector<Segment> shape(const XmlNode& n, const Style& st) const {
    PathBuilder p;
    const std::string& k = n.name;
    if (k == "path") {
      const std::string* d = n.attr("d");
      return d ? parse_path_data(*d) : std::vector<Segment>{};
    }
    if (k == "rect") {
      double x = len(n, "x", st, vw), y = len(n, "y", st, vh), w = len(n, "width", st, vw), h = len(n, "height", st, vh);
      if (w <= 0 || h <= 0) return {};
      std::optional<std::string_view> rxs = prop(n, "rx"), rys = prop(n, "ry");
      // -1 marks a radius that is not given, which then takes the other's value. If neither is
      // given both stay at -1, and the clamp makes them 0, for square corners.
      double rx = rxs ? len(n, "rx", st, vw) : -1, ry = rys ? len(n, "ry", st, vh) : -1;
      if (rx < 0) rx = ry;
      if (ry < 0) ry = rx;
      // A corner may use at most half the side, so a radius of 30 on a side of 40 becomes 20.
      rx = std::clamp(rx, 0.0, w / 2);
      ry = std::clamp(ry, 0.0, h / 2);
      if (rx <= 0 || ry <= 0) {
        p.move(x, y);
        p.line(x + w, y);
        p.line(x + w, y + h);
        p.line(x, y + h);
        p.close();
      } else {
        // Runs clockwise on screen from just after the top left corner, joining the sides with
        // quarter arcs.
        p.move(x + rx, y);
        p.line(x + w - rx, y);
        p.arc(rx, ry, 0, false, true, x + w, y + ry);
        p.line(x + w, y + h - ry);
        p.arc(rx, ry, 0, false, true, x + w - rx, y + h);
        p.line(x + rx, y + h);
        p.arc(rx, ry, 0, false, true, x, y + h - ry);
        p.line(x, y + ry);
        p.arc(rx, ry, 0, false, true, x + rx, y);
        p.close();
      }
      return std::move(p.segs);
    }
    if (k == "circle" || k == "ellipse") {
      double cx = len(n, "cx", st, vw), cy = len(n, "cy", st, vh), rx, ry;
      if (k == "circle") {
        // A percentage radius refers to the viewport's diagonal measure, as it belongs to neither
        // axis.
        rx = ry = len(n, "r", st, diag());
      } else {
        rx = len(n, "rx", st, vw, -1);
        ry = len(n, "ry", st, vh, -1);
        if (rx < 0) rx = ry;
        if (ry < 0) ry = rx;
      }
      if (rx <= 0 || ry <= 0) return {};
      // Four quarter arcs starting at the rightmost point. A single arc would end where it starts
      // and draw nothing.
      p.move(cx + rx, cy);
      p.arc(rx, ry, 0, false, true, cx, cy + ry);
      p.arc(rx, ry, 0, false, true, cx - rx, cy);
      p.arc(rx, ry, 0, false, true, cx, cy - ry);
      p.arc(rx, ry, 0, false, true, cx + rx, cy);
      p.close();
      return std::move(p.segs);
    }
    if (k == "line") {
      p.move(len(n, "x1", st, vw), len(n, "y1", st, vh));
      p.line(len(n, "x2", st, vw), len(n, "y2", st, vh));
      return std::move(p.segs);
    }
    if (k == "polyline" || k == "polygon") {
      const std::string* pts = n.attr("points");
      if (!pts) return {};
      std::vector<double> v = number_list(*pts);
      // Needs two full points. An odd coordinate at the end is ignored by the loop's bound.
      if (v.size() < 4) return {};
      p.move(v[0], v[1]);
      for (size_t i = 2; i + 1 < v.size(); i += 2) p.line(v[i], v[i + 1]);
      if (k == "polygon") p.close();
      return std::move(p.segs);
    }
    // Any other element has no outline, and the callers skip it.
    return {};
  }

  uint32_t new_group(uint32_t parent, Group g) {
    uint32_t id = static_cast<uint32_t>(tree.groups.size());
    tree.groups.push_back(std::move(g));
    // The parent is looked up after the push, since the push may move all groups. For the same
    // reason callers must not hold a reference to a group across this call.
    tree.groups[parent].children.push_back({NodeRef::Kind::Group, id});
    return id;
  }

  // The viewBox mapping onto a viewport of w × h.
  static Affine view_box(const XmlNode& n, double w, double h) {
    const std::string* vb = n.attr("viewBox");
    if (!vb) return {};
    std::vector<double> v = number_list(*vb);
    // A missing or malformed view box means no mapping at all.
    if (v.size() != 4 || v[2] <= 0 || v[3] <= 0) return {};
    const std::string* par = n.attr("preserveAspectRatio");
    return fit(v[0], v[1], v[2], v[3], par ? std::string_view(*par) : "xMidYMid", w, h);
  }

  // The box (x, y, bw, bh) mapped onto a viewport of w × h at (0, 0) as `par` says.
  static Affine fit(double x, double y, double bw, double bh, std::string_view par, double w, double h) {
    double sx = w / bw, sy = h / bh;
    std::string_view ps = trim(par);
    // "none" stretches each axis on its own; all other values keep the ratio.
    if (ps.starts_with("none")) return Affine{sx, 0, 0, sy, -x * sx, -y * sy};
    // The smaller scale fits the whole box inside, while "slice" takes the larger and covers the
    // viewport. A 100 by 50 box on 200 by 200 has scales 2 and 4; fitting uses 2, which leaves 100
    // free in height, and the middle alignment shifts it down by 50.
    double s = ps.find("slice") != std::string_view::npos ? std::max(sx, sy) : std::min(sx, sy);
    double tx = -x * s, ty = -y * s;
    double ex = w - bw * s, ey = h - bh * s;
    if (ps.find("xMid") != std::string_view::npos) tx += ex / 2;
    if (ps.find("xMax") != std::string_view::npos) tx += ex;
    if (ps.find("YMid") != std::string_view::npos) ty += ey / 2;
    if (ps.find("YMax") != std::string_view::npos) ty += ey;
    return Affine{s, 0, 0, s, tx, ty};
  }

  // Compared with the node limit wherever references or copies can multiply content.
  size_t node_count() const { return tree.groups.size() + tree.paths.size() + tree.texts.size() + tree.images.size(); }

  std::optional<uint32_t> clip_of(const XmlNode& n, const Style& st, const std::vector<Segment>* bbox_of) {
    if (!mentions.clip) return std::nullopt;
    std::optional<std::string_view> v = prop(n, "clip-path");
    std::optional<std::string_view> id = v ? url_id(*v) : std::nullopt;
    if (!id) return std::nullopt;
    auto it = ids.find(std::string(*id));
    Clip clip;
    if (it != ids.end() && doc.nodes[it->second].name == "clipPath") {
      const XmlNode& cp = doc.nodes[it->second];
      if (const std::string* t = cp.attr("transform"))
        if (auto m = parse_transform(*t)) clip.transform = *m;
      const std::string* units = cp.attr("clipPathUnits");
      if (units && *units == "objectBoundingBox") {
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        if (bbox_of)
          for (const Segment& g : *bbox_of) {
            if (g.kind == Segment::Kind::Close) continue;
            x0 = std::min(x0, g.x), y0 = std::min(y0, g.y), x1 = std::max(x1, g.x), y1 = std::max(y1, g.y);
          }
        if (!(x1 > x0 && y1 > y0)) return push_clip(std::move(clip));
        // The clip's own transform acts first, in fractions of the box, and the box mapping
        // follows.
        clip.transform = Affine{x1 - x0, 0, 0, y1 - y0, x0, y0}.then(clip.transform);
      }
      Style cs = cascade(cp, st);
      for (uint32_t c = cp.first_child; c != kNoNode; c = doc.nodes[c].next) {
        const XmlNode& child = doc.nodes[c];
        Style chs = cascade(child, cs);
        std::vector<Segment> segs = shape(child, chs);
        if (segs.empty()) continue;
        // The child's transform is applied to the points themselves, as the clip keeps one
        // transform for all its paths.
        if (const std::string* t = child.attr("transform"))
          if (auto m = parse_transform(*t)) map_segments(segs, *m);
        clip.even_odd = chs.clip_even_odd;
        clip.paths.push_back(Path{std::move(segs), Fill{}, std::nullopt});
      }
    }
    // A missing clip path clips everything away, as an empty clip.
    return push_clip(std::move(clip));
  }

  uint32_t push_clip(Clip c) {
    tree.clips.push_back(std::move(c));
    return static_cast<uint32_t>(tree.clips.size() - 1);
  }

  void add_image(uint32_t parent, const XmlNode& n, const Style& st);
  // The element's children drawn into `group`, which stays outside the root's tree.
  void build_children(uint32_t node, uint32_t group, const Style& st);
  void add_nested(uint32_t parent, const XmlNode& n, const Style& st, const Tree& inner);
  void add_text(uint32_t parent, const XmlNode& n, const Style& st);
  std::vector<double> length_list(const XmlNode& n, std::string_view key, const Style& st, double reference) const;
  void build(const XmlNode& root);
  void walk(std::vector<Frame> stack, std::vector<Style> styles);
  void add_markers(uint32_t parent, const std::vector<Segment>& segs, const Style& st);
  // For elements whose box is unknown until their content is drawn. The current depth is stored
  // with a mask, because by the time the mask is built the counter has gone back.
  void mask_later(const XmlNode& n, uint32_t group) {
    uint32_t id = static_cast<uint32_t>(&n - doc.nodes.data());
    if (mentions.mask && prop(n, "mask")) pending_masks.emplace_back(group, id, server_depth);
    if (mentions.filter && prop(n, "filter")) pending_filters.emplace_back(group, id);
  }
};

// ---- data URLs --------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> decode_data_url(std::string_view url, std::string& mime) {
  // Drops the "data:" that the caller has checked for.
  url.remove_prefix(5);
  size_t comma = url.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view meta = url.substr(0, comma), body = url.substr(comma + 1);
  bool base64 = meta.ends_with(";base64");
  mime = std::string(meta.substr(0, meta.find(';')));
  std::vector<uint8_t> out;
  if (base64) {
    // Collects 6 bits per character and writes a byte whenever 8 are there: two characters give 12
    // bits, so one byte goes out and 4 bits wait. Padding, line breaks and other foreign
    // characters are skipped, and both common alphabets are accepted.
    uint32_t acc = 0;
    int bits = 0;
    for (char c : body) {
      int v;
      if (c >= 'A' && c <= 'Z') v = c - 'A';
      else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
      else if (c >= '0' && c <= '9') v = c - '0' + 52;
      else if (c == '+' || c == '-') v = 62;
      else if (c == '/' || c == '_') v = 63;
      else continue;
      acc = (acc << 6) | static_cast<uint32_t>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out.push_back(static_cast<uint8_t>(acc >> bits));
      }
    }
  } else {
    for (size_t i = 0; i < body.size(); i++) {
      // A percent sign without two hex digits after it is copied as it stands.
      if (body[i] == '%' && i + 2 < body.size() && hex(body[i + 1]) >= 0 && hex(body[i + 2]) >= 0) {
        out.push_back(static_cast<uint8_t>(hex(body[i + 1]) * 16 + hex(body[i + 2])));
        i += 2;
      } else {
        out.push_back(static_cast<uint8_t>(body[i]));
      }
    }
  }
  return out;
}

// Declared early because images and documents call each other: an image may hold a whole SVG
// document, whose images may do the same.
Result<Tree, ParseError> parse_at(std::span<const uint8_t> data, const Options& options, int nesting);

bool looks_like_svg(std::span<const uint8_t> bytes, std::string_view mime) {
  if (mime == "image/svg+xml") return true;
  // The first two bytes of gzip data. This is only a guess, as the full parse decides whether the
  // document is an SVG.
  if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) return true;
  std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 4096));
  return head.find("<svg") != std::string_view::npos;
}

void Parser::add_image(uint32_t parent, const XmlNode& n, const Style& st) {
  const std::string* href = n.attr("href");
  if (!href) return;
  std::optional<LinkedImage> linked;
  std::string_view h = trim(*href);
  if (h.starts_with("data:")) {
    uint32_t id = static_cast<uint32_t>(&n - doc.nodes.data());
    if (auto it = nested.find(id); it != nested.end()) {
      // A null entry records a document that failed to load, so it is not parsed again for each
      // reference.
      if (it->second) add_nested(parent, n, st, *it->second);
      return;
    }
    std::string mime;
    std::optional<std::vector<uint8_t>> bytes = decode_data_url(h, mime);
    if (!bytes) return;
    std::optional<ExchangeFormat> format = detect_exchange_format(*bytes);
    if (!format) {
      // Each level of embedded document raises `nesting`, which ends documents embedded too deep.
      if (!looks_like_svg(*bytes, mime) || nesting >= kMaxRefDepth) return;
      // A nested document reads no files: it has no place of its own to find them.
      Options inner_options = options;
      inner_options.resolve = nullptr;
      Result<Tree, ParseError> inner = parse_at(*bytes, inner_options, nesting + 1);
      std::shared_ptr<const Tree> tree_ptr;
      if (inner.is_ok()) tree_ptr = std::make_shared<const Tree>(inner.release_value());
      nested.emplace(id, tree_ptr);
      if (tree_ptr) add_nested(parent, n, st, *tree_ptr);
      return;
    }
    linked = LinkedImage{*format, Bytes::from_vec(std::move(*bytes))};
  } else if (options.resolve) {
    // Anything that is not a data URL is handed to the caller's function, so without one no linked
    // image loads.
    linked = options.resolve(*href);
  }
  if (!linked) return;
  MessageResult<RasterImage> raster = RasterImage::new_impl(linked->data, linked->format, std::nullopt);
  if (raster.is_err()) return;
  RasterImage image = raster.release_value();
  double x = len(n, "x", st, vw), y = len(n, "y", st, vh);
  double iw = image.width(), ih = image.height();
  double w = len(n, "width", st, vw, iw), h2 = len(n, "height", st, vh, ih);
  // With one side given, the other follows the image's ratio: an image of 200 by 100 with a height
  // of 50 becomes 100 wide. With neither, the image's own size in pixels is used.
  if (!n.attr("width") && n.attr("height") && ih > 0) w = h2 * iw / ih;
  if (!n.attr("height") && n.attr("width") && iw > 0) h2 = w * ih / iw;
  if (w <= 0 || h2 <= 0 || iw <= 0 || ih <= 0) return;
  // The aspect ratio kept, centred, unless told otherwise.
  double dx = x, dy = y, dw = w, dh = h2;
  const std::string* par = n.attr("preserveAspectRatio");
  if (!par || !trim(*par).starts_with("none")) {
    // The largest scale at which the whole image fits. An image of 100 by 50 in a square of 100
    // keeps scale 1 and moves down by 25.
    double s = std::min(w / iw, h2 / ih);
    dw = iw * s, dh = ih * s;
    dx = x + (w - dw) / 2, dy = y + (h2 - dh) / 2;
  }
  tree.images.push_back(Image{std::move(image), dx, dy, dw, dh});
  tree.groups[parent].children.push_back({NodeRef::Kind::Image, static_cast<uint32_t>(tree.images.size() - 1)});
}

// A nested SVG document in its image's viewport: the inner tree's nodes copied after the tree's
// own, under a group that clips to the viewport and maps the inner size onto it.
void Parser::add_nested(uint32_t parent, const XmlNode& n, const Style& st, const Tree& inner) {
  size_t inner_count = inner.groups.size() + inner.paths.size() + inner.texts.size() + inner.images.size();
  // Checked before anything is copied, so repeated references to one embedded document cannot take
  // the tree past the limit.
  if (inner.groups.empty() || node_count() + inner_count > kNodeLimit) return;
  double x = len(n, "x", st, vw), y = len(n, "y", st, vh);
  double iw = inner.width, ih = inner.height;
  double w = len(n, "width", st, vw, iw), h = len(n, "height", st, vh, ih);
  if (!n.attr("width") && n.attr("height")) w = h * iw / ih;
  if (!n.attr("height") && n.attr("width")) h = w * ih / iw;
  if (!(w > 0) || !(h > 0)) return;
  Clip clip;
  PathBuilder p;
  p.move(x, y), p.line(x + w, y), p.line(x + w, y + h), p.line(x, y + h), p.close();
  clip.paths.push_back(Path{std::move(p.segs), Fill{}, std::nullopt});
  Group outer;
  outer.clip = push_clip(std::move(clip));
  // The clip goes on this outer group and the mapping on the copied root inside it, so the clip
  // stays in the space of the image element.
  uint32_t oid = new_group(parent, std::move(outer));
  const std::string* par = n.attr("preserveAspectRatio");
  Affine place =
      Affine{1, 0, 0, 1, x, y}.then(fit(0, 0, iw, ih, par ? std::string_view(*par) : "xMidYMid", w, h));
  // Taken after the outer group and its clip have been added, so they are the positions at which
  // the copies land. With 7 groups present, the inner group 2 becomes 9.
  uint32_t g0 = static_cast<uint32_t>(tree.groups.size()), p0 = static_cast<uint32_t>(tree.paths.size()),
           i0 = static_cast<uint32_t>(tree.images.size()), t0 = static_cast<uint32_t>(tree.texts.size()),
           c0 = static_cast<uint32_t>(tree.clips.size());
  for (const Group& g : inner.groups) {
    Group copy = g;
    if (copy.clip) *copy.clip += c0;
    for (NodeRef& r : copy.children) {
      switch (r.kind) {
        case NodeRef::Kind::Group: r.index += g0; break;
        case NodeRef::Kind::Path: r.index += p0; break;
        case NodeRef::Kind::Image: r.index += i0; break;
        case NodeRef::Kind::Text: r.index += t0; break;
      }
    }
    tree.groups.push_back(std::move(copy));
  }
  // The inner root was copied first and therefore sits at `g0`. Its own mapping is kept and acts
  // before the placement.
  tree.groups[g0].transform = place.then(tree.groups[g0].transform);
  tree.groups[oid].children.push_back({NodeRef::Kind::Group, g0});
  tree.paths.insert(tree.paths.end(), inner.paths.begin(), inner.paths.end());
  tree.images.insert(tree.images.end(), inner.images.begin(), inner.images.end());
  tree.texts.insert(tree.texts.end(), inner.texts.begin(), inner.texts.end());
  tree.clips.insert(tree.clips.end(), inner.clips.begin(), inner.clips.end());
}

// ---- text -----------------------------------------------------------------------------------

std::vector<std::string> split_families(std::string_view s) {
  std::vector<std::string> out;
  while (!s.empty()) {
    size_t comma = s.find(',');
    std::string_view f = trim(s.substr(0, comma));
    // Strips one pair of matching quotes; empty names are dropped.
    if (f.size() >= 2 && (f.front() == '"' || f.front() == '\'') && f.back() == f.front()) f = f.substr(1, f.size() - 2);
    if (!f.empty()) out.emplace_back(f);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return out;
}

struct Shaped {
  FaceId face;
  uint16_t glyph;
  // Like the offsets, a fraction of the font size, so that glyphs from faces with different units
  // can stand in one line.
  double advance;  // in units of the size
  double x_offset, y_offset;
  // The source text of the whole cluster, on its first glyph; empty on the others.
  std::string text;
};

// Appends to `out` and `clusters` in step, one entry per glyph. A cluster is the byte offset in
// `text` where the glyph's characters start.
void shape_in(const Font& font, std::string_view text, std::vector<Shaped>& out, FaceId face,
              std::vector<uint32_t>& clusters) {
  hb_font_t* hb = hb_font_create(font.ttf());
  unsigned upem = hb_face_get_upem(font.ttf());
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hb, buf, nullptr, 0);
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  double scale = upem > 0 ? 1.0 / upem : 0;
  for (unsigned i = 0; i < count; i++) {
    uint32_t start = info[i].cluster;
    uint32_t end = static_cast<uint32_t>(text.size());
    for (unsigned j = i + 1; j < count; j++)
      if (info[j].cluster != start) {
        end = info[j].cluster;
        break;
      }
    // When a cluster has several glyphs, only the first carries the text, so joining the texts of
    // the glyphs does not repeat characters.
    bool first = i == 0 || info[i - 1].cluster != start;
    // After shaping, HarfBuzz's codepoint field holds the glyph's index in the face.
    out.push_back({face, static_cast<uint16_t>(info[i].codepoint), pos[i].x_advance * scale, pos[i].x_offset * scale,
                   pos[i].y_offset * scale, first ? std::string(text.substr(start, end - start)) : std::string()});
    clusters.push_back(start);
  }
  hb_buffer_destroy(buf);
  hb_font_destroy(hb);
}

// The lengths of an x, y, dx or dy list; percentages of `reference`. The list ends at the first
// value that is no length.
std::vector<double> Parser::length_list(const XmlNode& n, std::string_view key, const Style& st,
                                        double reference) const {
  std::vector<double> out;
  const std::string* v = n.attr(key);
  if (!v) return out;
  std::string_view s = *v;
  while (true) {
    while (!s.empty() && (is_space(s[0]) || s[0] == ',')) s.remove_prefix(1);
    if (s.empty()) break;
    size_t end = 0;
    while (end < s.size() && !is_space(s[end]) && s[end] != ',') end++;
    // Cuts out one item before parsing, because a length may carry a unit and `parse_length` wants
    // nothing after it.
    std::optional<Length> l = parse_length(s.substr(0, end));
    if (!l) break;
    out.push_back(resolve_len(*l, st.font_size, reference));
    s.remove_prefix(end);
  }
  return out;
}

void Parser::add_text(uint32_t parent, const XmlNode& root, const Style& root_style) {
  // Without a way to choose a face and the faces themselves, text is left out entirely.
  if (!options.select || !options.faces) return;
  double x = 0, y = 0;
  double chunk_start = 0;
  std::vector<size_t> chunk_runs;  // text runs of the current anchored chunk
  uint8_t chunk_anchor = root_style.anchor;
  // The run later glyphs of the same text node and face join; none once a chunk ends.
  std::optional<std::pair<FaceId, uint32_t>> open_run;
  // Runs painted by a server, whose box units want the whole text's box: their styles.
  const size_t first_run = tree.texts.size();
  std::vector<std::pair<size_t, Style>> served;

  auto shift_chunk = [&](double end_x) {
    double w = end_x - chunk_start;
    // Glyphs are placed as if the text started at the chunk's origin, and moved once its width is
    // known. From 100 to 160, a middle anchor shifts by -30 and an end anchor by -60.
    double d = chunk_anchor == 1 ? -w / 2 : chunk_anchor == 2 ? -w : 0;
    if (d != 0)
      for (size_t r : chunk_runs)
        for (Glyph& g : tree.texts[r].glyphs) g.x += d;
    chunk_runs.clear();
    // Closing the run here keeps glyphs of the next chunk out of a run that has already been
    // shifted.
    open_run.reset();
  };

  // The position lists of the open text and tspan elements, innermost last, each counted from the
  // first character inside its element; a character takes each value from the innermost list
  // that reaches it.
  enum { kX, kY, kDx, kDy };
  struct Positions {
    size_t start = 0;
    std::vector<double> lists[4];
    double shift = 0;  // the element's baseline shift, down positive
  };
  std::vector<Positions> open;
  size_t chars = 0;
  double shift = 0;
  auto position = [&](int which, size_t k) -> std::optional<double> {
    for (size_t i = open.size(); i-- > 0;) {
      // Searched from the innermost element out, each list offset by where its element starts.
      // With an outer x of "0 10 20" and a tspan from the second character with x "50", that
      // character is at 50 and the next one falls back to the outer 20.
      const std::vector<double>& v = open[i].lists[which];
      if (k - open[i].start < v.size()) return v[k - open[i].start];
    }
    return std::nullopt;
  };

  // Shapes `text` in the style's face from the pen on, the characters the face lacks in the faces
  // the fallback finds, and moves the pen past it.
  auto emit = [&](std::string_view text, const Style& st, FaceId primary, uint32_t node) {
    std::vector<Shaped> shaped;
    std::vector<uint32_t> clusters;
    shape_in((*options.faces)[primary].font, text, shaped, primary, clusters);
    std::vector<Shaped> final_glyphs;
    size_t i = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t at = pos;
      char32_t c = 0;
      unsigned char b0 = static_cast<unsigned char>(text[at]);
      size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
      len = std::min(len, text.size() - at);
      c = b0 < 0x80 ? b0 : b0 < 0xE0 ? (b0 & 0x1F) : b0 < 0xF0 ? (b0 & 0x0F) : (b0 & 0x07);
      for (size_t k = 1; k < len; k++) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
      pos += len;
      bool covered = false;
      size_t j = i;
      while (j < shaped.size() && clusters[j] < pos) {
        // Glyph 0 is the one a face shows for characters it lacks. A space counts as covered
        // either way, since it draws nothing.
        covered = covered || shaped[j].glyph != 0 || c == ' ';
        j++;
      }
      // Without a fallback function the missing-glyph shapes are kept, so the gap stays visible
      // and has a width.
      if (covered || !options.fallback) {
        for (; i < j; i++) final_glyphs.push_back(shaped[i]);
        continue;
      }
      i = j;
      std::vector<FaceId> tried{primary};
      std::optional<FaceId> fb = options.fallback(c, tried);
      // No face has the character: it is left out and the pen does not move for it.
      if (!fb) continue;
      std::vector<uint32_t> ignored;
      // Appends straight to the final glyphs, in the place of the ones that were missing.
      shape_in((*options.faces)[*fb].font, text.substr(at, len), final_glyphs, *fb, ignored);
    }
    std::optional<Fill> fill = fill_of(st);
    std::optional<Stroke> stroke = stroke_of(st);
    for (const Shaped& s : final_glyphs) {
      if (st.visible) {
        // A run has one font, fill and stroke, so a new face or a new text node starts another.
        if (!open_run || open_run->first != s.face || open_run->second != node) {
          tree.texts.push_back(TextRun{(*options.faces)[s.face].font, st.font_size, fill, stroke, {}});
          tree.groups[parent].children.push_back({NodeRef::Kind::Text, static_cast<uint32_t>(tree.texts.size() - 1)});
          if (st.fill.kind == Paint::Kind::Server || st.stroke.kind == Paint::Kind::Server)
            served.emplace_back(tree.texts.size() - 1, st);
          chunk_runs.push_back(tree.texts.size() - 1);
          open_run = std::pair{s.face, node};
        }
        tree.texts.back().glyphs.push_back(
            Glyph{s.glyph, x + s.x_offset * st.font_size, y + shift - s.y_offset * st.font_size, s.text});
      }
      // Runs for hidden text too, so it keeps its space. Advances are fractions of the size and
      // are scaled here.
      x += s.advance * st.font_size;
      // Spacing is added once per cluster and not per glyph, which is why the glyphs without text
      // are passed over.
      if (!s.text.empty()) x += st.letter_spacing + (s.text == " " ? st.word_spacing : 0);
    }
  };

  // Text and tspan nodes, depth first with an explicit stack; an element's end closes its lists.
  struct Item {
    uint32_t node;
    Style style;
    // Marks the entry that closes an element instead of opening one.
    bool end = false;
  };
  std::vector<Item> stack;
  uint32_t root_id = static_cast<uint32_t>(&root - doc.nodes.data());
  stack.push_back({root_id, root_style});
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    if (item.end) {
      // Undoes the element's baseline shift, so the text after it returns to the old line.
      shift -= open.back().shift;
      open.pop_back();
      continue;
    }
    const XmlNode& n = doc.nodes[item.node];
    if (!n.is_text()) {
      // The walk has already cascaded the root. Doing it twice would apply relative values twice:
      // a font size of 2em would come out four times the parent's.
      Style st = item.node == root_id ? item.style : cascade(n, item.style);
      std::optional<std::string_view> display = prop(n, "display");
      if (display && trim(*display) == "none") continue;
      Positions p;
      p.start = chars;
      p.lists[kX] = length_list(n, "x", st, vw);
      p.lists[kY] = length_list(n, "y", st, vh);
      p.lists[kDx] = length_list(n, "dx", st, vw);
      p.lists[kDy] = length_list(n, "dy", st, vh);
      if (std::optional<std::string_view> bs = prop(n, "baseline-shift")) {
        std::string_view b = trim(*bs);
        // Down is positive, so raising text is negative: superscript goes up by 0.4 of the size
        // and subscript down by 0.2. A length or percentage counts upwards, hence the minus.
        if (b == "super") p.shift = -st.font_size * 0.4;
        else if (b == "sub") p.shift = st.font_size * 0.2;
        else if (auto l = parse_length(b)) p.shift = -resolve_len(*l, st.font_size, st.font_size);
      }
      shift += p.shift;
      open.push_back(std::move(p));
      // Pushed before the children, so it is popped after all of them and closes the lists they
      // could read.
      stack.push_back({item.node, Style{}, true});
      std::vector<uint32_t> kids;
      for (uint32_t c = n.first_child; c != kNoNode; c = doc.nodes[c].next)
        if (doc.nodes[c].is_text() || doc.nodes[c].name == "tspan") kids.push_back(c);
      // Pushed in reverse, so that the first child is on top and is read first.
      for (size_t i = kids.size(); i-- > 0;) stack.push_back({kids[i], st});
      continue;
    }
    const Style& st = item.style;
    // Blanks collapse to one.
    std::string text;
    for (char c : n.text) {
      char d = is_space(c) ? ' ' : c;
      // Collapses within one text node; a blank at the end of one node and one at the start of the
      // next both stay.
      if (d == ' ' && (!text.empty() && text.back() == ' ')) continue;
      text.push_back(d);
    }
    if (text.empty()) continue;
    FontQuery q;
    q.families = split_families(st.font_family.empty() ? options.default_family : st.font_family);
    q.style = st.font_style;
    q.weight = st.font_weight;
    q.stretch = st.font_stretch;
    std::optional<FaceId> primary = options.select(q);
    // Text without a face of its own is left out (its characters still take their positions);
    // fallback only fills what a face lacks.
    // Pieces that start at each character with a position of its own, shaped one by one.
    size_t piece = 0;
    // Counts characters rather than bytes, since the position lists hold one value per character.
    for (size_t at = 0; at < text.size(); chars++) {
      size_t k = chars;
      std::optional<double> ax = position(kX, k), ay = position(kY, k), dx = position(kDx, k), dy = position(kDy, k);
      if (ax || ay || dx || dy) {
        // What was collected before this character is drawn first, while the pen is still where
        // that text belongs.
        if (primary && at > piece) emit(std::string_view(text).substr(piece, at - piece), st, *primary, item.node);
        piece = at;
        // An absolute position ends the anchored chunk and starts a new one there, aligned by this
        // node's anchor. A relative offset just moves the pen within the chunk.
        if (ax || ay) {
          shift_chunk(x);
          if (ax) x = *ax;
          if (ay) y = *ay;
          chunk_start = x;
          chunk_anchor = st.anchor;
        }
        if (dx) x += *dx;
        if (dy) y += *dy;
      }
      unsigned char b0 = static_cast<unsigned char>(text[at]);
      at += b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    }
    if (primary && piece < text.size()) emit(std::string_view(text).substr(piece), st, *primary, item.node);
  }
  // Aligns the last chunk, which no later position has closed.
  shift_chunk(x);
  if (served.empty()) return;
  // The text's box: each glyph's advance across, the face's ascender to its descender down.
  Box box;
  for (size_t r = first_run; r < tree.texts.size(); r++) {
    const TextRun& run = tree.texts[r];
    std::unique_ptr<hb_font_t, void (*)(hb_font_t*)> font(hb_font_create(run.font.ttf()), hb_font_destroy);
    // Converts font units to user units; the lower bound of 1 avoids a division by zero.
    double k = run.size / std::max(1u, hb_face_get_upem(run.font.ttf()));
    hb_font_extents_t ext{};
    hb_font_get_h_extents(font.get(), &ext);
    for (const Glyph& g : run.glyphs) {
      // Font heights count upwards and the page downwards. The ascender is therefore subtracted to
      // go up, and the descender, usually negative, goes down when subtracted.
      box.add(g.x, g.y - ext.ascender * k);
      box.add(g.x + hb_font_get_glyph_h_advance(font.get(), g.id) * k, g.y - ext.descender * k);
    }
  }
  for (auto& [r, st] : served) {
    // Replaces the provisional paint from layout, which was resolved without a box.
    tree.texts[r].fill = fill_of(st, &box);
    tree.texts[r].stroke = stroke_of(st, &box);
  }
}

// ---- style sheets ---------------------------------------------------------------------------

// One compound selector: a type (empty: any), classes, ids and attributes (value absent: present).
struct Compound {
  std::string type;
  std::vector<std::string> classes, ids;
  std::vector<std::pair<std::string, std::optional<std::string>>> attrs;
  // Not read for the leftmost compound, which has nothing on its left.
  char combinator = ' ';  // how it joins the compound on its left: ' ' descendant, '>' child
};

struct Rule {
  std::vector<Compound> compounds;  // left to right
  uint32_t specificity = 0;
  size_t order = 0;
  // Kept apart because the important ones are applied after the style attribute and the others
  // before it.
  std::vector<std::pair<std::string, std::string>> decls, important;
};

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'; }

// Nothing for a selector we do not read (pseudo-classes and the like): the rule is dropped.
std::optional<std::vector<Compound>> parse_selector(std::string_view s) {
  std::vector<Compound> out;
  size_t i = 0;
  // A '>' is remembered until the next compound is read: "g > path" gives `g` and then `path`
  // joined as a child.
  char pending = ' ';
  while (true) {
    bool blank = false;
    while (i < s.size() && is_space(s[i])) i++, blank = true;
    if (i < s.size() && s[i] == '>') {
      pending = '>';
      i++;
      continue;
    }
    (void)blank;
    if (i >= s.size()) break;
    Compound c;
    c.combinator = pending;
    pending = ' ';
    bool any = false;
    while (i < s.size() && !is_space(s[i]) && s[i] != '>') {
      char k = s[i];
      if (k == '*') {
        i++, any = true;
      } else if (k == '.' || k == '#') {
        size_t j = ++i;
        while (j < s.size() && name_char(s[j])) j++;
        (k == '.' ? c.classes : c.ids).emplace_back(s.substr(i, j - i));
        i = j, any = true;
      } else if (k == '[') {
        size_t close = s.find(']', i);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view inner = trim(s.substr(i + 1, close - i - 1));
        size_t eq = inner.find('=');
        // Without an equals sign the attribute merely has to be present.
        if (eq == std::string_view::npos) {
          c.attrs.emplace_back(std::string(inner), std::nullopt);
        } else {
          std::string_view v = trim(inner.substr(eq + 1));
          if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
          c.attrs.emplace_back(std::string(trim(inner.substr(0, eq))), std::string(v));
        }
        i = close + 1, any = true;
      } else if (name_char(k)) {
        size_t j = i;
        while (j < s.size() && name_char(s[j])) j++;
        c.type = std::string(s.substr(i, j - i));
        i = j, any = true;
      } else {
        // A character that starts none of the known parts, such as '+', rejects the whole
        // selector.
        return std::nullopt;
      }
    }
    if (!any) return std::nullopt;
    out.push_back(std::move(c));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool matches(const XmlDoc& doc, uint32_t node, const Compound& c) {
  const XmlNode& n = doc.nodes[node];
  if (n.is_text()) return false;
  if (!c.type.empty() && c.type != n.name) return false;
  for (const std::string& id : c.ids) {
    const std::string* v = n.attr("id");
    if (!v || *v != id) return false;
  }
  for (const std::string& cls : c.classes) {
    const std::string* v = n.attr("class");
    if (!v) return false;
    bool found = false;
    std::string_view rest = *v;
    // The class attribute is a list, so its words are compared one at a time: "a" matches "b a"
    // but not "ab".
    while (!rest.empty() && !found) {
      size_t sp = rest.find_first_of(" \t\n\r");
      found = rest.substr(0, sp) == cls;
      rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
    }
    if (!found) return false;
  }
  for (const auto& [k, want] : c.attrs) {
    const std::string* v = n.attr(k);
    if (!v || (want && *v != *want)) return false;
  }
  return true;
}

// Right to left: the last compound on the node, each earlier one on a parent or an ancestor.
bool matches(const XmlDoc& doc, uint32_t node, const std::vector<Compound>& sel) {
  // The list must not be empty, which `parse_selector` sees to by returning nothing instead. For
  // "g > .a path" the node must be a path, some ancestor must have class a, and that ancestor's
  // parent must be a g.
  size_t i = sel.size() - 1;
  if (!matches(doc, node, sel[i])) return false;
  uint32_t at = node;
  while (i > 0) {
    char comb = sel[i].combinator;
    i--;
    at = doc.nodes[at].parent;
    if (comb == '>') {
      if (at == kNoNode || !matches(doc, at, sel[i])) return false;
    } else {
      while (at != kNoNode && !matches(doc, at, sel[i])) at = doc.nodes[at].parent;
      if (at == kNoNode) return false;
    }
  }
  return true;
}

std::vector<Rule> parse_sheet(std::string_view css, size_t& order) {
  std::vector<Rule> rules;
  // Comments go first.
  std::string text;
  for (size_t i = 0; i < css.size();) {
    // Text is copied without its comments first, so a brace or semicolon inside one cannot split a
    // rule. A comment without an end swallows the rest.
    if (css.substr(i, 2) == "/*") {
      size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 2;
      continue;
    }
    text.push_back(css[i++]);
  }
  std::string_view s = text;
  while (true) {
    size_t open = s.find('{');
    if (open == std::string_view::npos) break;
    size_t close = s.find('}', open);
    if (close == std::string_view::npos) break;
    std::string_view selectors = s.substr(0, open), body = s.substr(open + 1, close - open - 1);
    s.remove_prefix(close + 1);
    // At-rules are skipped whole.
    if (trim(selectors).starts_with("@")) continue;
    std::vector<std::pair<std::string, std::string>> decls, important;
    while (!body.empty()) {
      size_t semi = body.find(';');
      std::string_view decl = body.substr(0, semi);
      body = semi == std::string_view::npos ? std::string_view() : body.substr(semi + 1);
      size_t colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view value = trim(decl.substr(colon + 1));
      bool imp = value.ends_with("!important");
      if (imp) value = trim(value.substr(0, value.size() - 10));
      (imp ? important : decls).emplace_back(std::string(trim(decl.substr(0, colon))), std::string(value));
    }
    while (!selectors.empty()) {
      size_t comma = selectors.find(',');
      std::string_view one = trim(selectors.substr(0, comma));
      selectors = comma == std::string_view::npos ? std::string_view() : selectors.substr(comma + 1);
      std::optional<std::vector<Compound>> sel = parse_selector(one);
      // Drops just this selector; the others in the comma list still get their rules.
      if (!sel) continue;
      uint32_t spec = 0;
      // Ids weigh 10000, classes and attributes 100, and a type 1, so "#a .b c" comes to 10101.
      for (const Compound& c : *sel)
        spec += static_cast<uint32_t>(c.ids.size()) * 10000 +
                static_cast<uint32_t>(c.classes.size() + c.attrs.size()) * 100 + (c.type.empty() ? 0 : 1);
      // One rule per selector, each with its own copy of the declarations, as selectors of one
      // list can differ in specificity. The order counter is the caller's and runs on across
      // sheets.
      rules.push_back(Rule{std::move(*sel), spec, order++, decls, important});
    }
  }
  return rules;
}

void apply_sheets(const XmlDoc& doc, Parser& p) {
  std::vector<Rule> rules;
  size_t order = 0;
  for (const XmlNode& n : doc.nodes) {
    if (n.name != "style") continue;
    const std::string* type = n.attr("type");
    // A missing or empty type counts as CSS.
    if (type && !type->empty() && *type != "text/css") continue;
    std::string css;
    for (uint32_t c = n.first_child; c != kNoNode; c = doc.nodes[c].next) css += doc.nodes[c].text;
    std::vector<Rule> more = parse_sheet(css, order);
    rules.insert(rules.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  if (rules.empty()) return;
  // Weakest first, with document order deciding between equals. Appending in this order puts the
  // winning declaration last, which is what `each_decl` expects.
  std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
    return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
  });
  for (uint32_t i = 0; i < doc.nodes.size(); i++) {
    if (doc.nodes[i].is_text()) continue;
    for (const Rule& r : rules) {
      if (!matches(doc, i, r.compounds)) continue;
      auto& d = p.sheet[i];
      d.insert(d.end(), r.decls.begin(), r.decls.end());
      if (!r.important.empty()) {
        auto& imp = p.sheet_important[i];
        imp.insert(imp.end(), r.important.begin(), r.important.end());
      }
    }
  }
}

// ---- the walk -------------------------------------------------------------------------------

// ---- markers --------------------------------------------------------------------------------

// The markers at the path's vertices: the start marker at the first, the end marker at the last,
// the middle marker at the rest, each turned along the path when its orient says so.
void Parser::add_markers(uint32_t parent, const std::vector<Segment>& segs, const Style& st) {
  struct Vertex {
    double x, y;
    double in_angle, out_angle;  // NaN: no segment on that side
  };
  std::vector<Vertex> vs;
  double sx = 0, sy = 0, cx = 0, cy = 0;
  // A zero-length step has no direction, and NaN marks that, so that another angle can be used
  // instead.
  auto angle = [](double dx, double dy) { return dx == 0 && dy == 0 ? NAN : std::atan2(dy, dx); };
  for (const Segment& g : segs) {
    double in = NAN, out = NAN;
    switch (g.kind) {
      case Segment::Kind::Move:
        sx = g.x, sy = g.y;
        vs.push_back({g.x, g.y, NAN, NAN});
        cx = g.x, cy = g.y;
        continue;
      case Segment::Kind::Line: out = in = angle(g.x - cx, g.y - cy); break;
      case Segment::Kind::Cubic:
        // The curve leaves towards its first control point, or the second if the first coincides
        // with the start. The arrival below is worked out the same way from the other end.
        out = angle(g.x1 - cx, g.y1 - cy);
        if (std::isnan(out)) out = angle(g.x2 - cx, g.y2 - cy);
        in = angle(g.x - g.x2, g.y - g.y2);
        if (std::isnan(in)) in = angle(g.x - g.x1, g.y - g.y1);
        break;
      case Segment::Kind::Close: {
        out = in = angle(sx - cx, sy - cy);
        Segment end{Segment::Kind::Line, 0, 0, 0, 0, sx, sy};
        // The direction out of a vertex is known only when the next segment is read, so it is
        // filled in afterwards.
        if (!vs.empty()) vs.back().out_angle = out;
        // A close adds a vertex at the subpath's start, so on a closed path the end marker lies
        // over the start marker.
        vs.push_back({end.x, end.y, in, NAN});
        cx = sx, cy = sy;
        continue;
      }
    }
    if (!vs.empty()) vs.back().out_angle = out;
    vs.push_back({g.x, g.y, in, NAN});
    cx = g.x, cy = g.y;
  }
  for (size_t i = 0; i < vs.size(); i++) {
    // With a single vertex, only the start marker is drawn.
    int which = i == 0 ? 0 : i + 1 == vs.size() ? 2 : 1;
    uint32_t node = st.markers[which];
    if (node == kNoNode || node_count() > kNodeLimit) continue;
    if (server_depth >= kMaxServerDepth || active_servers.count(node)) continue;
    const XmlNode& m = doc.nodes[node];
    const Vertex& v = vs[i];
    double a = 0;
    const std::string* orient = m.attr("orient");
    std::string_view o = orient ? trim(*orient) : std::string_view("0");
    if (o == "auto" || o == "auto-start-reverse") {
      double in = v.in_angle, out = v.out_angle;
      if (std::isnan(in)) a = std::isnan(out) ? 0 : out;
      else if (std::isnan(out)) a = in;
      else {
        // The bisector of the two directions.
        double d = out - in;
        while (d > M_PI) d -= 2 * M_PI;
        while (d < -M_PI) d += 2 * M_PI;
        // The difference was brought within half a turn, so this is the middle of the shorter way
        // round. Arriving at 170° and leaving at -170° differs by 20° and gives 180°, not 0°.
        a = in + d / 2;
      }
      a *= 180 / M_PI;
      if (o == "auto-start-reverse" && which == 0) a += 180;
    } else {
      std::string_view rest = o;
      a = take_number(rest).value_or(0);
    }
    const std::string* units = m.attr("markerUnits");
    // By default a marker grows with the line it sits on.
    double scale = units && *units == "userSpaceOnUse" ? 1 : st.stroke_width;
    double mw = server_len(m.attr("markerWidth"), false, vw).value_or(3);
    double mh = server_len(m.attr("markerHeight"), false, vh).value_or(3);
    if (!(mw > 0) || !(mh > 0)) continue;
    Affine fitted;
    std::vector<double> vb = m.attr("viewBox") ? number_list(*m.attr("viewBox")) : std::vector<double>{};
    if (vb.size() == 4 && vb[2] > 0 && vb[3] > 0) {
      const std::string* par = m.attr("preserveAspectRatio");
      fitted = fit(vb[0], vb[1], vb[2], vb[3], par ? std::string_view(*par) : "xMidYMid", mw, mh);
    }
    double rx = server_len(m.attr("refX"), false, vw).value_or(0), ry = server_len(m.attr("refY"), false, vh).value_or(0);
    // The reference point is given in the marker's own content units, so it goes through the view
    // box mapping before it is used as an offset.
    double px = fitted.a * rx + fitted.c * ry + fitted.e, py = fitted.b * rx + fitted.d * ry + fitted.f;
    double r = a * M_PI / 180;
    Group outer;
    // Read from the last step back: the reference point moves to the origin, then the marker is
    // scaled, turned, and placed on the vertex.
    outer.transform = Affine{1, 0, 0, 1, v.x, v.y}
                          .then(Affine{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0})
                          .then(Affine{scale, 0, 0, scale, 0, 0})
                          .then(Affine{1, 0, 0, 1, -px, -py});
    // Overflow is hidden unless the marker says otherwise.
    std::optional<std::string_view> overflow = prop(m, "overflow");
    if (!overflow || (trim(*overflow) != "visible" && trim(*overflow) != "auto")) {
      Clip clip;
      PathBuilder p;
      // The clip is the marker's viewport, on the outer group where the view box mapping does not
      // apply yet.
      p.move(0, 0), p.line(mw, 0), p.line(mw, mh), p.line(0, mh), p.close();
      clip.paths.push_back(Path{std::move(p.segs), Fill{}, std::nullopt});
      outer.clip = push_clip(std::move(clip));
    }
    uint32_t oid = new_group(parent, std::move(outer));
    Group inner;
    inner.transform = fitted;
    uint32_t iid = new_group(oid, std::move(inner));
    active_servers.insert(node);
    server_depth++;
    build_children(node, iid, cascade(m, Style{}));
    server_depth--;
    active_servers.erase(node);
  }
}

void Parser::build(const XmlNode& root) {
  // `emplace` keeps the first element when an id occurs twice.
  for (uint32_t i = 0; i < doc.nodes.size(); i++)
    if (const std::string* id = doc.nodes[i].attr("id")) ids.emplace(*id, i);
  // Group 0 is the root. It has to exist before the walk, which replaces it with the root
  // element's group.
  tree.groups.push_back(Group{});
  walk({{static_cast<uint32_t>(&root - doc.nodes.data()), 0, 0, 0, {}, true}}, {Style{}});
  // Masks and filters on groups, once their content (and so their box) is known; masks inside
  // masks come last. A filter's images may bring masks and filters of their own, so both lists
  // grow as they go.
  for (size_t i = 0; i < pending_filters.size() || !pending_masks.empty();) {
    while (!pending_masks.empty()) {
      auto [group, node, depth] = pending_masks.back();
      pending_masks.pop_back();
      Box box = group_box(group);
      // Restores the nesting at which the group was drawn. No server is active any more at this
      // point, so this count is what ends masks whose content is masked by each other.
      server_depth = depth;
      // The right side of an assignment is evaluated first, so the group is looked up only after
      // building the mask may have moved the vector. The filter below relies on the same order.
      tree.groups[group].mask = mask_of(doc.nodes[node], &box);
    }
    server_depth = 0;
    if (i < pending_filters.size()) {
      auto [group, node] = pending_filters[i++];
      Box box = group_box(group);
      tree.groups[group].filter = filter_of(doc.nodes[node], &box);
    }
  }
}

void Parser::build_children(uint32_t node, uint32_t group, const Style& st) {
  std::vector<Frame> stack;
  std::vector<uint32_t> kids;
  for (uint32_t c = doc.nodes[node].first_child; c != kNoNode; c = doc.nodes[c].next)
    if (!doc.nodes[c].is_text()) kids.push_back(c);
  // The frames point at style 0, the one style handed to the walk. They are pushed in reverse so
  // that the first child is drawn first.
  for (size_t i = kids.size(); i-- > 0;) stack.push_back({kids[i], group, 0, 0, {}, false});
  walk(std::move(stack), {st});
}

void Parser::walk(std::vector<Frame> stack, std::vector<Style> styles) {
  auto keep = [&](const Style& st) {
    styles.push_back(st);
    return static_cast<uint32_t>(styles.size() - 1);
  };
  // `use` elements being expanded, with the stack height at which they end.
  std::vector<std::pair<uint32_t, size_t>> uses;
  while (!stack.empty()) {
    // The expansion of a `use` is over once the stack is back to the height it had before the
    // target was pushed. Its target may then be shown by a later `use`.
    while (!uses.empty() && stack.size() <= uses.back().second) {
      active_uses.erase(uses.back().first);
      uses.pop_back();
    }
    Frame f = std::move(stack.back());
    stack.pop_back();
    const XmlNode& n = doc.nodes[f.node];
    if (n.is_text()) continue;
    if (!n.ns.empty() && n.ns != kSvgNs) continue;
    const std::string& k = n.name;
    static const std::unordered_set<std::string_view> skipped = {
        "defs", "clipPath", "mask", "pattern", "linearGradient", "radialGradient", "marker", "filter",
        "symbol", "style", "title", "desc", "metadata", "script", "foreignObject"};
    // Symbols show only through `use`.
    if (skipped.count(k) && !(k == "symbol" && f.use_depth > 0)) continue;
    std::optional<std::string_view> display = prop(n, "display");
    // Leaves out the element with everything in it, unlike a hidden visibility, which children can
    // undo.
    if (display && trim(*display) == "none") continue;
    Style st = cascade(n, styles[f.style]);
    float opacity = opacity_of(prop(n, "opacity"), 1);

    Group g;
    g.transform = f.extra;
    if (const std::string* t = n.attr("transform"))
      if (auto m = parse_transform(*t)) g.transform = g.transform.then(*m);
    g.opacity = opacity;

    if (k == "svg" || k == "symbol") {
      if (!f.root) {
        double x = len(n, "x", st, vw), y = len(n, "y", st, vh);
        double w = len(n, "width", st, vw, vw), h = len(n, "height", st, vh, vh);
        // A viewport without width or height shows nothing.
        if (w <= 0 || h <= 0) continue;
        g.transform = g.transform.then(Affine{1, 0, 0, 1, x, y}).then(view_box(n, w, h));
        Clip clip;
        PathBuilder p;
        p.move(x, y), p.line(x + w, y), p.line(x + w, y + h), p.line(x, y + h), p.close();
        clip.paths.push_back(Path{std::move(p.segs), Fill{}, std::nullopt});
        // The clip lies in the parent's space, before the view box.
        g.transform = f.extra;
        // The outer group carries the opacity and the clip, the inner one the offset and view box
        // mapping. Nested symbols and documents thus clip to their viewport before their content
        // is scaled.
        Group outer = g;
        outer.clip = push_clip(std::move(clip));
        uint32_t oid = new_group(f.parent, std::move(outer));
        Group inner;
        inner.transform = Affine{1, 0, 0, 1, x, y}.then(view_box(n, w, h));
        uint32_t id = new_group(oid, std::move(inner));
        std::vector<uint32_t> kids;
        for (uint32_t c = n.first_child; c != kNoNode; c = doc.nodes[c].next) kids.push_back(c);
        uint32_t si = keep(st);
        for (size_t i = kids.size(); i-- > 0;) stack.push_back({kids[i], id, si, f.use_depth, {}, false});
        continue;
      }
      // The root has no offset and no clip of its own; its view box maps onto the size of the
      // whole image.
      g.transform = view_box(n, tree.width, tree.height);
    }

    if (k == "use") {
      const std::string* href = n.attr("href");
      if (!href || !href->starts_with("#") || f.use_depth >= kMaxRefDepth) continue;
      // References that multiply stop once the tree holds as many nodes as the document may.
      if (node_count() > kNodeLimit) continue;
      auto it = ids.find(href->substr(1));
      // A reference back into itself is left out.
      if (it == ids.end() || active_uses.count(it->second)) continue;
      bool inside = false;
      // The set above knows only targets opened by a `use`. An ancestor reached by the plain walk
      // is caught here by climbing the parents.
      for (uint32_t a = f.node; a != kNoNode; a = doc.nodes[a].parent) inside = inside || a == it->second;
      if (inside) continue;
      g.transform = g.transform.then(Affine{1, 0, 0, 1, len(n, "x", st, vw), len(n, "y", st, vh)});
      g.clip = clip_of(n, st, nullptr);
      uint32_t id = new_group(f.parent, std::move(g));
      mask_later(n, id);
      active_uses.insert(it->second);
      // The height is noted before the target is pushed, to match the test at the top of the loop.
      uses.emplace_back(it->second, stack.size());
      stack.push_back({it->second, id, keep(st), f.use_depth + 1, {}, false});
      continue;
    }

    bool container = k == "g" || k == "svg" || k == "a" || k == "switch" || k == "symbol";
    if (container) {
      g.clip = clip_of(n, st, nullptr);
      // `g` is moved from only when it is not the root, so the next line still has it whole.
      uint32_t id = f.root ? 0 : new_group(f.parent, std::move(g));
      if (f.root) tree.groups[0] = std::move(g);
      mask_later(n, id);
      std::vector<uint32_t> kids;
      for (uint32_t c = n.first_child; c != kNoNode; c = doc.nodes[c].next) {
        if (doc.nodes[c].is_text()) continue;
        kids.push_back(c);
        // A switch shows its first child only.
        if (k == "switch") break;
      }
      uint32_t si = keep(st);
      for (size_t i = kids.size(); i-- > 0;) stack.push_back({kids[i], id, si, f.use_depth, {}, false});
      continue;
    }

    if (k == "image" || k == "text") {
      // Text is not skipped when hidden, because a tspan inside may be visible; it checks
      // visibility for each piece.
      if (k == "image" && !st.visible) continue;
      g.clip = clip_of(n, st, nullptr);
      uint32_t id = new_group(f.parent, std::move(g));
      mask_later(n, id);
      if (k == "image") {
        add_image(id, n, st);
      } else {
        add_text(id, n, st);
      }
      continue;
    }

    std::vector<Segment> segs = shape(n, st);
    if (segs.empty() || !st.visible) continue;
    Box box = box_of(segs);
    std::optional<Fill> fill = fill_of(st, &box);
    std::optional<Stroke> stroke = stroke_of(st, &box);
    // Only these four elements carry markers; rectangles, circles and ellipses do not.
    bool marked = (k == "path" || k == "line" || k == "polyline" || k == "polygon") &&
                  (st.markers[0] != kNoNode || st.markers[1] != kNoNode || st.markers[2] != kNoNode);
    // A line with neither fill nor stroke still goes on if it has markers to show.
    if (!fill && !stroke && !marked) continue;
    g.clip = clip_of(n, st, &segs);
    g.mask = mask_of(n, &box);
    g.filter = filter_of(n, &box);
    uint32_t parent = f.parent;
    // A plain path goes straight into the parent's group. A group of its own is made only when
    // there is something for it to hold, which keeps the tree small.
    if (!g.transform.is_identity() || g.opacity != 1 || g.clip || g.mask || g.filter || marked)
      parent = new_group(f.parent, std::move(g));
    if (marked) {
      if (fill || stroke) {
        // The segments are copied here, since the markers below still need them.
        tree.paths.push_back(Path{segs, fill, stroke});
        tree.groups[parent].children.push_back({NodeRef::Kind::Path, static_cast<uint32_t>(tree.paths.size() - 1)});
      }
      add_markers(parent, segs, st);
      continue;
    }
    tree.paths.push_back(Path{std::move(segs), std::move(fill), std::move(stroke)});
    tree.groups[parent].children.push_back({NodeRef::Kind::Path, static_cast<uint32_t>(tree.paths.size() - 1)});
  }
}

Result<Tree, ParseError> parse_at(std::span<const uint8_t> data, const Options& options, int nesting) {
  // Declared outside the branch because `text` views it after the branch has ended.
  std::string inflated;
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    inflated = RUNEL_TRY(inflate_gzip(data));
    text = inflated;
  }
  if (validate_utf8(text).is_err()) return Err(ParseError{ParseError::Kind::NotUtf8, {}});
  // Only text, its spans and style sheets read characters.
  Result<XmlDoc, XmlError> xml = parse_xml(text, kNodeLimit, [](std::string_view name) {
    return name == "text" || name == "tspan" || name == "style";
  });
  if (xml.is_err()) return Err(ParseError{ParseError::Kind::Xml, xml.release_error()});
  const XmlDoc& doc = xml.value();
  const XmlNode& root = doc.nodes[0];
  if (root.name != "svg") return Err(ParseError{ParseError::Kind::InvalidSize, {}});

  // The parser refers to the document inside `xml`, which stays alive until this function returns.
  Parser p{doc, options, {}, {}, {}, {}, {}, 100, 100, nesting, {}, {}, 0, {}, {}, {}, {}, {}};
  // Character references could spell a name any way: then every element is asked.
  bool references = text.find("&#") != std::string_view::npos;
  // A plain text search over the whole source. A hit in some unrelated word merely turns the
  // lookups on.
  p.mentions.mask = references || text.find("mask") != std::string_view::npos;
  p.mentions.filter = references || text.find("filter") != std::string_view::npos;
  p.mentions.clip = references || text.find("clip-path") != std::string_view::npos;
  // The size: width and height, else the view box's, else 100 × 100.
  std::vector<double> vb = root.attr("viewBox") ? number_list(*root.attr("viewBox")) : std::vector<double>{};
  bool has_vb = vb.size() == 4;
  // A view box with four numbers but no area is an error, while one with a different count is
  // treated as absent.
  if (has_vb && (vb[2] <= 0 || vb[3] <= 0)) return Err(ParseError{ParseError::Kind::InvalidSize, {}});
  auto side = [&](std::string_view key, double from_vb) -> std::optional<double> {
    const std::string* v = root.attr(key);
    double fallback = has_vb ? from_vb : 100;
    if (!v) return fallback;
    std::optional<Length> l = parse_length(*v);
    if (!l) return fallback;
    // A percentage refers to the view box: 50% of a box 400 wide is 200. Without a view box the
    // number is taken as pixels.
    if (l->unit == Length::Unit::Percent) return has_vb ? from_vb * l->value / 100 : l->value;
    if (l->unit == Length::Unit::Em || l->unit == Length::Unit::Ex) return p.resolve_len(*l, 16, 0);
    return l->value;
  };
  std::optional<double> w = side("width", has_vb ? vb[2] : 0), h = side("height", has_vb ? vb[3] : 0);
  // Tested as float because that is how the tree stores the size; a value like 1e300 is finite as
  // a double but not there.
  if (!w || !h || !(*w > 0) || !(*h > 0) || !std::isfinite(static_cast<float>(*w)) ||
      !std::isfinite(static_cast<float>(*h)))
    return Err(ParseError{ParseError::Kind::InvalidSize, {}});
  p.tree.width = static_cast<float>(*w);
  p.tree.height = static_cast<float>(*h);
  // Percentages inside the document are in view box units, not in those of the outer size.
  p.vw = has_vb ? vb[2] : *w;
  p.vh = has_vb ? vb[3] : *h;
  // Has to come before the build, which reads the matched declarations in each cascade.
  apply_sheets(doc, p);
  p.build(root);
  return std::move(p.tree);
}

Result<Tree, ParseError> read_svg(std::span<const uint8_t> data, const Options& options) {
  return parse_at(data, options, 0);
}

constexpr Reader kReader = read_svg;

}  // namespace

}  // namespace runel::svg

// Initialising this constant installs the reader in the slot that `parse` calls through. The slot
// is `constinit`, so it is ready before any such initialiser runs. The attribute keeps the
// otherwise unread constant, and C linkage gives it a plain symbol name.
extern "C" [[gnu::used]] const bool runel_svg_reader_part = (runel::svg::reader.install(&runel::svg::kReader), true);

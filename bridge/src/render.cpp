/*
 * Turns laid-out pages into little-endian drawing records, keeps the results, and answers the C
 * page and font queries from them. A request looks for a list by page number, then by content
 * hash, and encodes only when both miss. Encoding walks the frame tree and appends to one byte
 * vector, while fonts and images enter tables shared by all pages. Lookup by page number never
 * compares content, so the lists must be retired before another document takes the place of the
 * one they were made from.
 */
#include "render.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "arena.h"
#include "c_results.h"
#include "images.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/shape.h"
#include "runel/utils/hash.h"
#include "runel/utils/siphash.h"
#include "runel_bridge.h"

namespace runel::bridge {

namespace {

// Records carry no byte length: a reader finds the next tag only by knowing the full layout of the
// current one, so a changed field breaks everything after it.
enum Tag : uint8_t { kGroupStart = 0x01, kGroupEnd = 0x02, kGlyphRun = 0x10, kShape = 0x20, kImage = 0x30 };
enum Op : uint8_t { kMove = 0, kLine = 1, kCubic = 2, kClose = 3 };

// Raw Abs units in one point: a raw length of 254 is written as 2.0.
constexpr double kUnitsPerPoint = 127.0;

void put_u8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

// Low byte first on any host: 0x1234 goes out as 0x34, 0x12.
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Every length is formed in double and rounded to float once, here.
void put_f32(std::vector<uint8_t>& out, double v) { put_u32(out, std::bit_cast<uint32_t>(static_cast<float>(v))); }

double points(Abs length) { return length.to_raw() / kUnitsPerPoint; }

// Both lengths are converted first and added as doubles, while the rectangle's corners add as Abs
// before dividing. The last bits can differ between the two ways, and the revision covers every
// byte.
void put_point(std::vector<uint8_t>& out, Point p, Abs dx, Abs dy) {
  put_f32(out, points(p.x) + points(dx));
  put_f32(out, points(p.y) + points(dy));
}

// The key is the address of the font data and the face index, not the contents, so equal data at
// two addresses gets two entries. The index is the table's size before the push: the first font
// gets 0.
uint32_t enter_font(FontTable& table, const Font& font) {
  FontKey key{font.data().deref().data(), font.index()};
  auto [at, fresh] = table.index.try_emplace(key, static_cast<uint32_t>(table.fonts.size()));
  if (fresh) table.fonts.push_back(font);
  return at->second;
}

// A run is a 17-byte header and 10 bytes per glyph, so three glyphs take 47 bytes. Empty text
// returns before its font is entered and leaves no trace in the table.
void encode_text(DisplayListEncoder& encoder, Point pos, const TextItem& text) {
  if (text.glyphs.empty()) return;
  std::vector<uint8_t>& out = encoder.out;
  put_u8(out, kGlyphRun);
  put_u32(out, enter_font(encoder.fonts, text.font.font()));
  put_f32(out, points(text.size));
  put_u32(out, paint_to_rgba(text.fill));
  put_u32(out, static_cast<uint32_t>(text.glyphs.size()));
  // Em::at counts a product that is not finite as 0, so such a glyph moves no later one.
  double x = pos.x.to_raw();
  double y = pos.y.to_raw();
  TextItem::Advances advance = text.advances();
  for (size_t i = 0; i < text.glyphs.size(); i++) {
    const TextGlyph& glyph = text.glyphs[i];
    const GlyphOffsets shift = text.offsets_of(i);
    put_u16(out, glyph.id);
    // The offset shifts this glyph alone, while the advances below move the pen for later ones.
    // The pen stays in raw units, so rounding to float does not build up: from 1270 with an
    // advance of 635, the glyphs land at 10.0 and 15.0.
    put_f32(out, (x + shift.x_offset.at(text.size).to_raw()) / kUnitsPerPoint);
    put_f32(out, (y - shift.y_offset.at(text.size).to_raw()) / kUnitsPerPoint);
    x += advance[i].at(text.size).to_raw();
    y -= shift.y_advance.at(text.size).to_raw();
  }
}

// Three parts in fixed order: fill, stroke, path. A flag byte leads each of the first two, and a 0
// there means its fields are absent, not zeroed.
void encode_shape(std::vector<uint8_t>& out, Point pos, const Shape& shape) {
  put_u8(out, kShape);
  if (shape.fill) {
    put_u8(out, 1);
    put_u32(out, paint_to_rgba(*shape.fill));
    // The fill rule, and the cap and join below, go out as their enumerator values, so reordering
    // those enums changes the format.
    put_u8(out, static_cast<uint8_t>(shape.fill_rule));
  } else {
    put_u8(out, 0);
  }
  if (shape.stroke) {
    // The dash pattern has no field: a dashed stroke is drawn solid.
    const FixedStroke& stroke = *shape.stroke;
    put_u8(out, 1);
    put_u32(out, paint_to_rgba(stroke.paint));
    put_f32(out, points(stroke.thickness));
    put_u8(out, static_cast<uint8_t>(stroke.cap));
    put_u8(out, static_cast<uint8_t>(stroke.join));
    put_f32(out, stroke.miter_limit.get());
  } else {
    put_u8(out, 0);
  }
  switch (shape.geometry.kind()) {
    case Geometry::Kind::Line: {
      // The value is an offset from `pos`, not an end point: from x = 127 raw with a delta of 254,
      // the line runs from 1.0 to 3.0.
      Point delta = std::get<Point>(shape.geometry.value);
      put_u32(out, 2);
      put_u8(out, kMove);
      put_point(out, pos, Abs::zero(), Abs::zero());
      put_u8(out, kLine);
      put_point(out, pos, delta.x, delta.y);
      break;
    }
    case Geometry::Kind::Rect: {
      Size size = std::get<Size>(shape.geometry.value);
      auto corner = [&](Abs x, Abs y) {
        put_f32(out, (pos.x + x).to_raw() / kUnitsPerPoint);
        put_f32(out, (pos.y + y).to_raw() / kUnitsPerPoint);
      };
      // The count must equal the opcodes that follow: one move, three lines, and a close that
      // draws the fourth side.
      put_u32(out, 5);
      put_u8(out, kMove);
      corner(Abs::zero(), Abs::zero());
      put_u8(out, kLine);
      corner(size.x, Abs::zero());
      put_u8(out, kLine);
      corner(size.x, size.y);
      put_u8(out, kLine);
      corner(Abs::zero(), size.y);
      put_u8(out, kClose);
      break;
    }
    case Geometry::Kind::Curve:
      // encode_path writes its own item count, so none is written here.
      encode_path(out, *std::get<std::shared_ptr<const Curve>>(shape.geometry.value), pos.x, pos.y);
      break;
  }
}

// Gives the layout encode_shape gives a filled, unstroked rectangle at the origin, 49 bytes in
// all. A change to the shape record has to be made in both places.
void encode_background(std::vector<uint8_t>& out, const Paint& fill, Size size) {
  put_u8(out, kShape);
  put_u8(out, 1);
  put_u32(out, paint_to_rgba(fill));
  put_u8(out, static_cast<uint8_t>(FillRule::NonZero));
  put_u8(out, 0);
  put_u32(out, 5);
  put_u8(out, kMove);
  put_f32(out, 0);
  put_f32(out, 0);
  put_u8(out, kLine);
  put_f32(out, points(size.x));
  put_f32(out, 0);
  put_u8(out, kLine);
  put_f32(out, points(size.x));
  put_f32(out, points(size.y));
  put_u8(out, kLine);
  put_f32(out, 0);
  put_f32(out, points(size.y));
  put_u8(out, kClose);
}

}  // namespace

void encode_page_display_list(DisplayListEncoder& encoder, const Page& page) {
  std::optional<Paint> fill = page.fill_or_white();
  // A gradient or tiling background gets no record at all; passed on, paint_to_rgba would make it
  // an opaque black page.
  if (fill && fill->solid()) encode_background(encoder.out, *fill, page.frame.size());
  encode_display_list(encoder, page.frame);
}

// Each level remembers its next item, so a parent resumes where it left off: text, a group holding
// a shape, then an image give run, group start, shape, group end, image. The spans view the
// frames' own items, which must stay unchanged during the walk.
void encode_display_list(DisplayListEncoder& encoder, const Frame& frame) {
  std::vector<uint8_t>& out = encoder.out;
  struct Level {
    std::span<const FrameEntry> items;
    size_t next;
  };
  std::vector<Level> stack{{frame.items(), 0}};
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.items.size()) {
      stack.pop_back();
      // The outermost frame wrote no group start, so emptying the stack writes no end.
      if (!stack.empty()) put_u8(out, kGroupEnd);
      continue;
    }
    // Stepping on before the switch makes the parent continue after the group once its children
    // are done. `pos` and `item` refer to the frame's storage, so they outlive a growing stack.
    const auto& [pos, item] = top.items[top.next++];
    switch (item.kind()) {
      case FrameItem::Kind::Group: {
        const GroupItem& group = *item.as_group();
        const Transform& t = group.transform;
        put_u8(out, kGroupStart);
        put_f32(out, t.sx.get());
        put_f32(out, t.ky.get());
        put_f32(out, t.kx.get());
        put_f32(out, t.sy.get());
        // The group's position is folded into the translation, so its clip and children are
        // written in the group's own coordinates, without `pos`.
        put_f32(out, points(t.tx) + points(pos.x));
        put_f32(out, points(t.ty) + points(pos.y));
        if (group.clip) {
          put_u8(out, 1);
          encode_path(out, *group.clip, Abs::zero(), Abs::zero());
        } else {
          put_u8(out, 0);
        }
        // `top` dangles once the stack grows.
        stack.push_back({group.frame.items(), 0});
        break;
      }
      case FrameItem::Kind::Text:
        encode_text(encoder, pos, *item.as_text());
        break;
      case FrameItem::Kind::Shape:
        encode_shape(out, pos, *item.as_shape());
        break;
      case FrameItem::Kind::Image: {
        const ImageItem& image = *item.as_image();
        const uint32_t index = enter_image(encoder.images, image.image, image.size.x.to_pt(), image.size.y.to_pt());
        // An image drawn twice is listed twice here; cached_page_display_list removes the repeats.
        encoder.named_images.push_back(index);
        put_u8(out, kImage);
        put_u32(out, index);
        put_f32(out, points(pos.x));
        put_f32(out, points(pos.y));
        put_f32(out, points(image.size.x));
        put_f32(out, points(image.size.y));
        break;
      }
      // Links and introspection tags, which the preview never draws.
      case FrameItem::Kind::Link:
      case FrameItem::Kind::Tag:
        break;
    }
  }
}

void encode_path(std::vector<uint8_t>& out, const Curve& curve, Abs dx, Abs dy) {
  put_u32(out, static_cast<uint32_t>(curve.items.size()));
  for (const CurveItem& item : curve.items) {
    switch (item.kind) {
      case CurveItem::Kind::Move:
        put_u8(out, kMove);
        break;
      case CurveItem::Kind::Line:
        put_u8(out, kLine);
        break;
      case CurveItem::Kind::Cubic:
        put_u8(out, kCubic);
        break;
      case CurveItem::Kind::Close:
        put_u8(out, kClose);
        break;
    }
    for (size_t i = 0; i < item.point_count(); i++) put_point(out, item.points[i], dx, dy);
  }
}

uint32_t paint_to_rgba(const Paint& paint) {
  const Color* color = paint.solid();
  if (color == nullptr) return 0xFF000000u;
  std::array<uint8_t, 4> c = color->to_process_space(ProcessColorSpace::Srgb).to_vec4_u8();
  // Channels 0x11, 0x22, 0x33, 0x44 give 0x44332211, which put_u32 writes back out in the order
  // red, green, blue, alpha. Widening first keeps the shift by 24 out of a signed int's sign bit.
  return uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24;
}

// Equal hashes are taken as equal pages with no comparison of bytes behind them, so whatever
// affects the drawing has to enter this hash.
unsigned __int128 page_content_hash(const Page& page) {
  StableHasher h;
  hash_frame(h, page.frame);
  std::optional<Paint> fill = page.fill_or_white();
  h.write_usize(fill ? 1 : 0);
  if (fill) fill->hash(h);
  return h.finish128();
}

// The returned pointer is borrowed from the maps: use it under the lock, before the lists are
// retired.
const PageList* cached_page_display_list(BridgeState& state, uint64_t page) {
  auto cached = state.display_lists.find(page);
  if (cached != state.display_lists.end()) return cached->second.get();
  if (!state.document || page >= state.document->pages.size()) return nullptr;
  const Page& source = state.document->pages[page];
  const unsigned __int128 content = page_content_hash(source);
  // Fonts keep their indices for the life of the process and images while a kept list names them,
  // so an earlier list of the same content holds the bytes an encoding would give.
  auto earlier = state.earlier_lists.find(content);
  // Both maps then share the list, so it survives the clearing of the earlier ones. A page pushed
  // from 4 to 5 by an insertion is found this way.
  if (earlier != state.earlier_lists.end()) return (state.display_lists[page] = earlier->second).get();
  DisplayListEncoder encoder{{}, state.font_table, state.image_table};
  encode_page_display_list(encoder, source);
  auto list = std::make_shared<PageList>();
  list->content = content;
  // The revision is taken before the bytes are moved out, or it would cover an emptied vector.
  list->revision = display_list_revision(encoder.out);
  list->bytes = std::move(encoder.out);
  // std::unique drops only neighbouring repeats, hence the sort: 3, 1, 3 becomes 1, 3, 3 and then
  // 1, 3.
  std::sort(encoder.named_images.begin(), encoder.named_images.end());
  encoder.named_images.erase(std::unique(encoder.named_images.begin(), encoder.named_images.end()),
                             encoder.named_images.end());
  list->images = std::move(encoder.named_images);
  return (state.display_lists[page] = std::move(list)).get();
}

void retire_display_lists(BridgeState& state) {
  if (state.display_lists.empty()) return;
  // Only one generation is kept: a list not asked for since the last retirement goes here.
  state.earlier_lists.clear();
  for (auto& [page, list] : state.display_lists) state.earlier_lists.emplace(list->content, std::move(list));
  state.display_lists.clear();
  // Comes last, once the maps hold just the lists being kept, since those decide which images
  // stay.
  release_unnamed_images(state);
}

uint64_t display_list_revision(std::span<const uint8_t> bytes) {
  sip::State s = sip::init(0, 0, false);
  auto word_at = [&](size_t at, size_t count) {
    uint64_t word = 0;
    for (size_t i = 0; i < count; i++) word |= uint64_t{bytes[at + i]} << (8 * i);
    return word;
  };
  sip::compress<1>(s, bytes.size());
  size_t full = bytes.size() / 8 * 8;
  for (size_t at = 0; at < full; at += 8) sip::compress<1>(s, word_at(at, 8));
  // The 8 stands for the length word hashed first. For 13 bytes, `full` is 8, the last five bytes
  // fill the low end of the final word and 21 goes in its top byte; a tail of at most seven bytes
  // never reaches that byte.
  uint64_t length = 8 + bytes.size();
  sip::compress<1>(s, ((length & 0xff) << 56) | word_at(full, bytes.size() - full));
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; i++) sip::round(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace runel::bridge

// The page entries. Each holds `state_lock` until it returns; those with a length pointer return at
// once, unlocked, when it is NULL.

namespace bridge = runel::bridge;

// Zero means either no document or one without pages.
extern "C" size_t runel_page_count(void) noexcept {
  bridge::StateAccess access = bridge::lock_state();
  return access.state.document ? access.state.document->pages.size() : 0;
}

// Returns 1 on success; on 0 the outputs are left untouched. Sizes are in points and need no
// encoding.
extern "C" uint8_t runel_page_size(size_t page, float* width, float* height) noexcept {
  if (width == nullptr || height == nullptr) return 0;
  bridge::StateAccess access = bridge::lock_state();
  const auto& document = access.state.document;
  if (!document || page >= document->pages.size()) return 0;
  runel::Size size = document->pages[page].frame.size();
  *width = static_cast<float>(size.x.to_pt());
  *height = static_cast<float>(size.y.to_pt());
  return 1;
}

// The first call for a page may encode it whole. A later display-list call then finds the same
// list, so bytes and revision agree while the lists are not retired.
extern "C" uint64_t runel_page_revision(size_t page) noexcept {
  bridge::StateAccess access = bridge::lock_state();
  const bridge::PageList* list = bridge::cached_page_display_list(access.state, page);
  return list ? list->revision : 0;
}

extern "C" uint8_t* runel_page_display_list(size_t page, size_t* length) noexcept {
  if (length == nullptr) return nullptr;
  *length = 0;
  bridge::StateAccess access = bridge::lock_state();
  const bridge::PageList* list = bridge::cached_page_display_list(access.state, page);
  return list ? bridge::c_bytes(list->bytes, length) : nullptr;
}

// `font_index` is the number written in a glyph run, so a font is known here only once some page
// using it was encoded. `face_index` may be NULL and is written only on success.
extern "C" uint8_t* runel_font_data(uint32_t font_index, size_t* length, int32_t* face_index) noexcept {
  if (length == nullptr) return nullptr;
  *length = 0;
  bridge::StateAccess access = bridge::lock_state();
  const std::vector<runel::Font>& fonts = access.state.font_table.fonts;
  if (font_index >= fonts.size()) return nullptr;
  const runel::Font& font = fonts[font_index];
  if (face_index != nullptr) *face_index = static_cast<int32_t>(font.index());
  return bridge::c_bytes(font.data().deref(), length);
}

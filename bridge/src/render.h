// The display-list encoder: one laid-out page as the compact drawing records the app's preview
// reads (the byte format is described beside the page entries in runel_bridge.h).
//
// Encoding is a pure function of the page and the two tables: it reads no source, file or clock,
// so the same page gives the same bytes while the tables hand out the same indices, which is what
// makes a page's revision a signal of change. It never fails: what the format cannot carry (links,
// tags, text strokes, dash patterns, variation coordinates) is left out, and every paint that is not
// a solid colour becomes opaque black. Fonts and images enter the tables as they are met; the
// caller holds `state_lock` while they are written.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runel/library/layout/abs.h"

namespace runel {
struct Curve;
class Frame;
class Paint;
struct Page;
}  // namespace runel

namespace runel::bridge {

struct FontTable;
struct ImageTable;
struct BridgeState;
struct PageList;

// The working record of one page: the bytes so far, the tables that fonts and images enter, and
// the image indexes written, in drawing order.
struct DisplayListEncoder {
  std::vector<uint8_t> out;
  FontTable& fonts;
  ImageTable& images;
  std::vector<uint32_t> named_images = {};
};

// The page's background (a solid fill or automatic white), then its frame.
void encode_page_display_list(DisplayListEncoder& encoder, const Page& page);
// The frame's items in order; nested groups go through an explicit stack, so depth costs heap.
void encode_display_list(DisplayListEncoder& encoder, const Frame& frame);
// A path record: the item count, then each item's opcode and points, each moved by (dx, dy).
void encode_path(std::vector<uint8_t>& out, const Curve& curve, Abs dx, Abs dy);
// Straight-alpha sRGB, red in the low byte; 0xFF000000 for gradients and tilings.
uint32_t paint_to_rgba(const Paint& paint);

// The page's list and revision, from `display_lists`, else from the document before's list of the
// same content, else encoded, and kept in `display_lists`; null without a document or for a page
// past its end. A keystroke changes a page or two of a long document, and the preview asks for
// every page's revision after each compile. Needs `state_lock`.
const PageList* cached_page_display_list(BridgeState& state, uint64_t page);
// Before a compile that runs: the lists encoded for the document so far become the earlier lists,
// and the images no list kept names any more are freed. When none was asked for since the last
// compile, the earlier lists stay as they are, and so do the images.
void retire_display_lists(BridgeState& state);
// What the page's list is made of: its frame (with everything the frame's hash holds) and its
// background.
unsigned __int128 page_content_hash(const Page& page);
// SipHash-1-3 with zero keys over the byte count (eight bytes, little-endian), then the bytes.
uint64_t display_list_revision(std::span<const uint8_t> bytes);

}  // namespace runel::bridge

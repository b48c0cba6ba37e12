/*
 * Turns a symbol's name, a colour and a size into a picture drawn from a built-in table of SVG
 * fragments. The public functions that need a drawing go through one lookup, find. image() wraps
 * the fragment in a complete SVG document, puts the colour in place of a marker and renders it
 * into a square transparent image, anew at each call. icon() calls image() for two pixel ratios
 * and keeps the result in a table that lives as long as the program. A name without an entry gives
 * a null image or an icon without pixmaps, not an error.
 */
#include "ui/symbols/symbol_catalog.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace {

// One drawing of the catalogue. Both members point into string literals, so an entry owns nothing
// and stays valid for the whole run of the program. Sizes in a body are grid units and scale with
// the picture: at 13 points a stroke of 1.8 comes out 1.8 × 13 / 24, about 0.98 points wide, and
// one of 1.2 only 0.65.
struct Symbol {
  // Compared whole and with case. A variant such as "lock.fill" is an entry of its own; nothing
  // falls back from it to "lock", so a new variant needs its own drawing.
  QStringView name;
  // The ink has to be an attribute whose entire value is C, as in stroke="C", because image()
  // replaces the letter together with its quotes. That leaves the curve command C inside path data
  // alone, as in "book". SVG fills a shape with black unless told otherwise, so an outline that
  // encloses an area needs fill="none"; a plain straight line can do without. Holes in a filled
  // shape are cut by further subpaths in the same path under the evenodd rule.
  const char* body;  // SVG elements on a 24 × 24 grid, stroked or filled in "C"
};

// Strokes are 1.8 units wide with round ends, so that they stay legible at 13 points.
constexpr Symbol kSymbols[] = {
    {u"macwindow", R"(<rect x="3" y="4.5" width="18" height="15" rx="2.5" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M3 9h18" stroke="C" stroke-width="1.8"/>)"},
    {u"lock.fill", R"(<path d="M8 10.5V8a4 4 0 0 1 8 0v2.5" fill="none" stroke="C" stroke-width="2"/>
      <rect x="5.5" y="10.5" width="13" height="10" rx="2" fill="C"/>)"},
    {u"lock", R"(<path d="M8 10.5V8a4 4 0 0 1 8 0v2.5" fill="none" stroke="C" stroke-width="1.8"/>
      <rect x="5.5" y="10.5" width="13" height="10" rx="2" fill="none" stroke="C" stroke-width="1.8"/>)"},
    {u"lock.open", R"(<path d="M8 10.5V8a4 4 0 0 1 7.8-1.2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>
      <rect x="5.5" y="10.5" width="13" height="10" rx="2" fill="none" stroke="C" stroke-width="1.8"/>)"},
    {u"square.and.arrow.up", R"(<path d="M9 9.5H6.5v11h11v-11H15" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>
      <path d="M12 3v11M8.5 6.5 12 3l3.5 3.5" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"minus.magnifyingglass", R"(<circle cx="10" cy="10" r="6.5" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M15 15l5.5 5.5M7 10h6" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"plus.magnifyingglass", R"(<circle cx="10" cy="10" r="6.5" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M15 15l5.5 5.5M7 10h6M10 7v6" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"arrow.up.left.and.arrow.down.right", R"(<path d="M4 10V4h6M4 4l6.5 6.5M20 14v6h-6M20 20l-6.5-6.5" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"dot.scope", R"(<circle cx="12" cy="12" r="7" fill="none" stroke="C" stroke-width="1.8"/>
      <circle cx="12" cy="12" r="2.5" fill="C"/>
      <path d="M12 2v3M12 19v3M2 12h3M19 12h3" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"scope", R"(<circle cx="12" cy="12" r="7" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M12 2v3M12 19v3M2 12h3M19 12h3" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"exclamationmark.triangle", R"(<path d="M12 3.5 21.5 20h-19z" fill="none" stroke="C" stroke-width="1.5" stroke-linejoin="round"/>
      <path d="M12 9.5v5" stroke="C" stroke-width="1.5" stroke-linecap="round"/>
      <circle cx="12" cy="17.3" r="0.9" fill="C"/>)"},
    {u"inset.filled.rectangle.badge.record", R"(<rect x="2.5" y="5" width="16" height="12" rx="2" fill="none" stroke="C" stroke-width="1.8"/>
      <rect x="5.5" y="8" width="7" height="6" rx="1" fill="C"/>
      <circle cx="19" cy="17.5" r="3.5" fill="C"/>)"},
    {u"doc.text", R"(<path d="M6 2.5h8l4.5 4.5v14.5H6z" fill="none" stroke="C" stroke-width="1.2" stroke-linejoin="round"/>
      <path d="M14 2.5V7h4.5M8.5 11h7.5M8.5 14h7.5M8.5 17h5" fill="none" stroke="C" stroke-width="1.2" stroke-linecap="round"/>)"},
    {u"doc.richtext", R"(<path d="M6 2.5h8l4.5 4.5v14.5H6z" fill="none" stroke="C" stroke-width="1.2" stroke-linejoin="round"/>
      <path d="M14 2.5V7h4.5M8.5 15.5h7.5M8.5 18h5" fill="none" stroke="C" stroke-width="1.2" stroke-linecap="round"/>
      <rect x="8.5" y="9" width="4" height="4" fill="none" stroke="C" stroke-width="1.2"/>)"},
    {u"plus", R"(<path d="M12 4.5v15M4.5 12h15" stroke="C" stroke-width="2.4" stroke-linecap="round"/>)"},
    {u"doc.text.fill", R"(<path fill-rule="evenodd" d="M6 2.5h8l4.5 4.5v14.5H6z M8.5 10.4h7.5v1.3h-7.5z M8.5 13.4h7.5v1.3h-7.5z M8.5 16.4h5v1.3h-5z" fill="C"/>)"},
    {u"doc.badge.plus", R"(<path d="M12 21.5H5V2.5h8l4.5 4.5v4.5" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>
      <path d="M13 2.5V7h4.5M18 14v7M14.5 17.5h7" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)"},
    {u"doc.fill.badge.xmark", R"(<path d="M5 2.5h8l4.5 4.5v6.5a5.5 5.5 0 0 0-5 8H5z" fill="C"/>
      <path d="M16 16l4 4M20 16l-4 4" stroke="C" stroke-width="1.5" stroke-linecap="round"/>)"},
    {u"xmark", R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" stroke="C" stroke-width="2.6" stroke-linecap="round"/>)"},
    {u"chevron.up", R"(<path d="M5 15.5 12 8.5l7 7" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"chevron.down", R"(<path d="M5 8.5 12 15.5l7-7" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"folder", R"(<path d="M3 6.5A1.5 1.5 0 0 1 4.5 5h4.3l2 2.2h8.7a1.5 1.5 0 0 1 1.5 1.5v9.8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)"},
    {u"folder.fill", R"(<path d="M3 6.5A1.5 1.5 0 0 1 4.5 5h4.3l2 2.2h8.7a1.5 1.5 0 0 1 1.5 1.5v9.8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z" fill="C"/>)"},
    {u"magnifyingglass", R"(<circle cx="10" cy="10" r="6.5" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M15 15l5.5 5.5" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"list.bullet.indent", R"(<circle cx="4.5" cy="6" r="1.5" fill="C"/><circle cx="9" cy="12" r="1.5" fill="C"/><circle cx="9" cy="18" r="1.5" fill="C"/>
      <path d="M8.5 6H21M13 12h8M13 18h8" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"x.squareroot", R"(<path d="M2.5 13h3l3.5 7L14 4h7.5" fill="none" stroke="C" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M14.5 11l5 6M19.5 11l-5 6" stroke="C" stroke-width="1.7" stroke-linecap="round"/>)"},
    {u"exclamationmark.triangle.fill", R"(<path fill-rule="evenodd" d="M10.3 4a2 2 0 0 1 3.4 0l8.1 14a2 2 0 0 1-1.7 3H3.9a2 2 0 0 1-1.7-3z M11 9h2v5.5h-2z M12 16a1.2 1.2 0 1 0 0 2.4a1.2 1.2 0 1 0 0-2.4z" fill="C"/>)"},
    {u"xmark.octagon.fill", R"(<path fill-rule="evenodd" d="M8.3 2.5h7.4l5.8 5.8v7.4l-5.8 5.8H8.3l-5.8-5.8V8.3z M8.6 10L10 8.6l2 2 2-2 1.4 1.4-2 2 2 2-1.4 1.4-2-2-2 2-1.4-1.4 2-2z" fill="C"/>)"},
    {u"xmark.circle.fill", R"(<path fill-rule="evenodd" d="M12 2.5a9.5 9.5 0 1 1 0 19 9.5 9.5 0 0 1 0-19z M8.4 9.8l1.4-1.4 2.2 2.2 2.2-2.2 1.4 1.4-2.2 2.2 2.2 2.2-1.4 1.4-2.2-2.2-2.2 2.2-1.4-1.4 2.2-2.2z" fill="C"/>)"},
    {u"arrow.down.circle", R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="1.6"/>
      <path d="M12 7v9.5M8 12.5l4 4 4-4" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"trash", R"(<path d="M3.5 6h17M9 6V4a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2M5.5 6l1 13.5a1.5 1.5 0 0 0 1.5 1.5h8a1.5 1.5 0 0 0 1.5-1.5l1-13.5" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M10 10v7M14 10v7" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)"},
    {u"arrow.2.squarepath", R"(<path d="M4.5 12.5V9a3 3 0 0 1 3-3h11M16 3.5 18.5 6 16 8.5M19.5 11.5V15a3 3 0 0 1-3 3h-11M8 15.5 5.5 18 8 20.5" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"bold", R"(<path d="M7.5 4.5h5a3.6 3.6 0 0 1 0 7.2h-5z M7.5 11.7h6a3.9 3.9 0 0 1 0 7.8h-6z" fill="none" stroke="C" stroke-width="2.6" stroke-linejoin="round"/>)"},
    {u"italic", R"(<path d="M10 4.5h7M7 19.5h7M14.2 4.5 9.8 19.5" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"underline", R"(<path d="M7.5 4v7a4.5 4.5 0 0 0 9 0V4M6 20.5h12" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"increase.quotelevel", R"(<path d="M4 8.5l3.5 3.5L4 15.5M11 6h9M11 12h9M11 18h9" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"list.bullet", R"(<circle cx="5" cy="6" r="1.5" fill="C"/><circle cx="5" cy="12" r="1.5" fill="C"/><circle cx="5" cy="18" r="1.5" fill="C"/>
      <path d="M9.5 6h10.5M9.5 12h10.5M9.5 18h10.5" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"list.number", R"(<path d="M4 4.5l1.5-1v5M3.6 10.8a1.5 1.5 0 1 1 2.4 1.6L3.6 15h3M3.6 17h2.9l-1.6 1.8a1.3 1.3 0 1 1-1.3 2" fill="none" stroke="C" stroke-width="1.2" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M9.5 6h10.5M9.5 12h10.5M9.5 18h10.5" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"sum", R"(<path d="M17.5 6.5V4.5h-11l5.5 7.5-5.5 7.5h11v-2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"chevron.right", R"(<path d="M9 4.5l7.5 7.5L9 19.5" fill="none" stroke="C" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"checkmark.circle", R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="1.2"/>
      <path d="M7.5 12.5l3 3 6-7" fill="none" stroke="C" stroke-width="1.2" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"runel", R"(<path fill-rule="evenodd" d="M6.5 2.5h7.5l4.5 4.5v13a1.5 1.5 0 0 1-1.5 1.5h-10.5A1.5 1.5 0 0 1 5 20V4a1.5 1.5 0 0 1 1.5-1.5z M9 7.5h1.8v11H9z M10.8 7.5l4.4 3.3-4.4 3.3v-2.1l1.6-1.2-1.6-1.2z M11.5 14.6l3.9 3.9h-2.5l-2.1-2.1z" fill="C"/>)"},
    {u"photo.fill", R"(<path fill-rule="evenodd" d="M4.5 4.5h15A1.5 1.5 0 0 1 21 6v12a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18V6a1.5 1.5 0 0 1 1.5-1.5z M5 17.5l4.5-6 3 4 2-2.5 4.5 4.5z M16 7a2 2 0 1 0 0 4a2 2 0 1 0 0-4z" fill="C"/>)"},
    {u"doc.fill", R"(<path d="M6 2.5h8l4.5 4.5v14.5H6z" fill="C"/>)"},
    {u"doc.plaintext.fill", R"(<path fill-rule="evenodd" d="M6 2.5h8l4.5 4.5v14.5H6z M8.5 10h7v1.4h-7z M8.5 13h7v1.4h-7z M8.5 16h5v1.4h-5z" fill="C"/>)"},
    {u"text.book.closed.fill", R"(<path d="M5.5 4A1.5 1.5 0 0 1 7 2.5h11.5v15H7A1.5 1.5 0 0 0 5.5 19z" fill="C"/>
      <path d="M5.5 19A2 2 0 0 0 7.5 21h11" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)"},
    {u"shippingbox.fill", R"(<path fill-rule="evenodd" d="M12 2.5l8.5 4.3v10.4L12 21.5l-8.5-4.3V6.8z M5.5 7.6l6.5 3.3 6.5-3.3-1.6-.8-4.9 2.5-4.9-2.5z" fill="C"/>)"},
    {u"sidebar.left", R"(<rect x="3" y="4.5" width="18" height="15" rx="2.5" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M9.5 4.5v15M5.5 8h2M5.5 11h2M5.5 14h2" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"curlybraces", R"(<path d="M9 3.5H8a2 2 0 0 0-2 2v4a2 2 0 0 1-2 2.5 2 2 0 0 1 2 2.5v4a2 2 0 0 0 2 2h1M15 3.5h1a2 2 0 0 1 2 2v4a2 2 0 0 0 2 2.5 2 2 0 0 0-2 2.5v4a2 2 0 0 1-2 2h-1" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"gearshape", R"(<path d="M10.3 2.5h3.4l.5 2.6 1.9 1.1 2.5-.9 1.7 2.9-2 1.7v2.2l2 1.7-1.7 2.9-2.5-.9-1.9 1.1-.5 2.6h-3.4l-.5-2.6-1.9-1.1-2.5.9-1.7-2.9 2-1.7v-2.2l-2-1.7 1.7-2.9 2.5.9 1.9-1.1z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>
      <circle cx="12" cy="12" r="3" fill="none" stroke="C" stroke-width="1.6"/>)"},
    {u"textformat", R"(<path d="M2.5 19 7.5 5h1l5 14M4.3 14.5h7.4" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M15 11.5a3 3 0 0 1 5.5 1.5v6M20.5 15.5h-2.8a2 2 0 0 0 0 4c1.6 0 2.8-1.2 2.8-2.8" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"shippingbox", R"(<path d="M12 2.8l8 4.1v10.2l-8 4.1-8-4.1V6.9z M4.3 7.1 12 11l7.7-3.9M12 11v10.2M8 4.9l8 4.1" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)"},
    {u"minus.circle", R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M8 12h8" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"plus", R"(<path d="M12 4.5v15M4.5 12h15" stroke="C" stroke-width="2" stroke-linecap="round"/>)"},
    {u"plus.circle", R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="1.8"/>
      <path d="M12 8v8M8 12h8" stroke="C" stroke-width="1.8" stroke-linecap="round"/>)"},
    {u"text.book.closed", R"(<path d="M5.5 19V4A1.5 1.5 0 0 1 7 2.5h11.5v15H7.5a2 2 0 0 0 0 4h11" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round" stroke-linecap="round"/>
      <path d="M9 7h6M9 10h6" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)"},
    {u"sidebar.squares.left", R"(<rect x="3" y="4.5" width="18" height="15" rx="2.5" fill="none" stroke="C" stroke-width="1.6"/>
      <path d="M9.5 4.5v15" stroke="C" stroke-width="1.6"/>
      <rect x="5" y="7" width="3" height="2.5" rx=".6" fill="C"/><rect x="5" y="11" width="3" height="2.5" rx=".6" fill="C"/>)"},
    {u"square.stack.3d.up", R"(<path d="M12 3.5 20.5 8 12 12.5 3.5 8z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>
      <path d="M3.5 12 12 16.5 20.5 12M3.5 16 12 20.5 20.5 16" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)"},
    {u"hammer", R"(<path d="M4 20.5 13 11.5M10.5 9l4.5-4.5a4 4 0 0 1 5 1l-3 .5 3 3-2.5 2.5-3-3-1.5 1.5z" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    // The copy button and the entry types of the BibTeX views.
    {u"doc.on.doc", R"(<path d="M8.5 6.5V4.5A1.5 1.5 0 0 1 10 3h8.5A1.5 1.5 0 0 1 20 4.5v11a1.5 1.5 0 0 1-1.5 1.5h-2" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <rect x="4" y="7" width="12" height="14" rx="1.5" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"checkmark", R"(<path d="M5 12.5l4.5 4.5L19 7" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"book", R"(<path d="M12 6.5C10 5 7 4.5 3.5 5v13c3.5-.5 6.5 0 8.5 1.5 2-1.5 5-2 8.5-1.5V5C17 4.5 14 5 12 6.5zM12 6.5v13" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"doc", R"(<path d="M6 2.5h8l4.5 4.5v14.5H6z M14 2.5V7h4.5" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"books.vertical", R"(<rect x="3" y="4" width="4.5" height="16" rx="1" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <rect x="9" y="4" width="4.5" height="16" rx="1" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M15.3 5.6l3.8-1.1 3.6 14.2-3.8 1.1z" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"person.3", R"(<circle cx="12" cy="7.5" r="2.8" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/><circle cx="5.5" cy="9.5" r="2.2" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/><circle cx="18.5" cy="9.5" r="2.2" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M7 19.5c0-3 2.2-5.5 5-5.5s5 2.5 5 5.5M2 18.5c0-2.3 1.5-4 3.5-4M22 18.5c0-2.3-1.5-4-3.5-4" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"wrench.and.screwdriver", R"(<path d="M3.5 20.5l7.5-7.5M15 3.5a4 4 0 0 0-4.2 5.3L9.5 10l4.5 4.5 1.2-1.3a4 4 0 0 0 5.3-4.2l-2.3 2.3-2.6-.7-.7-2.6z" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M20.5 20.5 14 14M4 3.5l-1 1.5 2.5 3h1.5l3 3" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"graduationcap", R"(<path d="M2 9.5 12 5l10 4.5L12 14z" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M6 11.5V16c1.6 1.5 3.6 2.2 6 2.2s4.4-.7 6-2.2v-4.5M21.5 10v5" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"doc.badge.gearshape", R"(<path d="M11 21.5H5V2.5h8l4.5 4.5v4M13 2.5V7h4.5" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <circle cx="17.5" cy="17.5" r="2.3" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M17.5 13v1.5M17.5 20.5V22M13 17.5h1.5M20.5 17.5H22" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"doc.badge.clock", R"(<path d="M11 21.5H5V2.5h8l4.5 4.5v4M13 2.5V7h4.5" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <circle cx="17.5" cy="17.5" r="4.5" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M17.5 15v2.5l1.7 1.2" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"doc.questionmark", R"(<path d="M6 2.5h8l4.5 4.5v14.5H6z M14 2.5V7h4.5M9.8 11a2.4 2.4 0 1 1 3.4 2.2c-.8.4-1.2.9-1.2 1.8v.3" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <circle cx="12" cy="18.2" r="1" fill="C"/>)"},
    {u"globe", R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M3 12h18M12 3c2.4 2.5 3.6 5.5 3.6 9s-1.2 6.5-3.6 9c-2.4-2.5-3.6-5.5-3.6-9S9.6 5.5 12 3z" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"chevron.left.forwardslash.chevron.right", R"(<path d="M7.5 7 2.5 12l5 5M16.5 7l5 5-5 5M13.8 4.5l-3.6 15" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)"},
    {u"tablecells", R"(<rect x="3" y="4.5" width="18" height="15" rx="2" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
      <path d="M3 9.5h18M3 14.5h18M9 4.5v15M15 4.5v15" fill="none" stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)"},
};

// Walks the table from the top and returns the first entry whose name is equal, so the order of
// the table would decide between two entries of one name. The cost is a few dozen short
// comparisons, little next to parsing and rendering an SVG. The result points into the static
// table: callers may keep it and must not free it.
const Symbol* find(QStringView name) {
  // Taken by reference, since the address of the entry is returned; a copy would die with the loop
  // and leave the pointer dangling.
  for (const Symbol& symbol : kSymbols)
    if (symbol.name == name) return &symbol;
  // No entry has an empty name, so an empty one ends here like an unknown one. The callers test
  // for null before they read the body.
  return nullptr;
}

}  // namespace

namespace SymbolCatalog {

// Answers from the same lookup as image(), so the two can't disagree about a name. It says nothing
// about the size: image() still returns a null image for a known name when points or ratio isn't
// positive.
bool contains(QStringView name) { return find(name) != nullptr; }

// The application's own images, shown at their natural size rather than a font's.
bool isAsset(QStringView name) { return name == u"runel"; }

// Renders one symbol without any cache, so each call parses and paints again; code that paints
// often should keep the result. The steps depend on their order: the pixel size is fixed first,
// then the document is completed, parsed and painted, and the pixel ratio is attached last. The
// picture is square whatever the shape of the symbol, because each drawing sits on the same square
// grid.
QImage image(QStringView name, const QColor& color, double points, double ratio) {
  const Symbol* symbol = find(name);
  // Written as !(x > 0) rather than x <= 0 so that a NaN is refused too, as any comparison with
  // NaN is false. Refused input gives a null image, which the caller can recognise with isNull().
  if (!symbol || !(points > 0) || !(ratio > 0)) return {};
  // The side in device pixels: 9 points at ratio 2 give 18, and 15 points at 1.5 give 22.5,
  // rounded to 23. The cap comes before the rounding, so a huge product can't overflow the
  // integer; it also holds the image to 4096 × 4096 × 4 bytes, 64 MiB. At least one pixel is left,
  // since 0.2 points at ratio 1 would round to 0 and make a null image.
  const int side = std::max(1, int(std::lround(std::min(points * ratio, 4096.0))));
  // The viewBox states the grid that the bodies are drawn on, and the renderer stretches it over
  // the image. With a side of 18 one grid unit becomes 0.75 pixels, so a stroke of 1.8 is 1.35
  // pixels wide.
  QByteArray svg = QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)");
  // QByteArray copies the body, so the replacement never touches the table. The colour goes in as
  // #rrggbb without its alpha, which the painter adds below; a half transparent red is written as
  // "#ff0000" here and gets its 0.5 there. The quotes belong to the text searched for and so have
  // to be put back around the colour.
  svg += QByteArray(symbol->body).replace("\"C\"", "\"" + color.name(QColor::HexRgb).toLatin1() + "\"");
  svg += "</svg>";
  // The constructor parses the document, so the closing tag has to be in place by now. A body that
  // doesn't parse draws nothing: a mistake in a new entry shows as an empty picture of the right
  // size, not as a null image.
  QSvgRenderer renderer(svg);
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the symbol covers only some of them; without the fill,
  // leftover memory would show around the strokes.
  out.fill(Qt::transparent);
  {
    // The block ends the painter before the image is changed and returned. The image still has a
    // pixel ratio of 1 here, so the painter's units are plain pixels and the drawing fills the
    // full side.
    QPainter painter(&out);
    // Fades the symbol by the alpha left out of the SVG colour. A colour with alpha 0 therefore
    // gives a fully transparent image that still has its size, not a null one.
    painter.setOpacity(color.alphaF());
    renderer.render(&painter);
  }
  // Only now do the pixels become points: 18 pixels at ratio 2 are laid out as 9 points. Setting
  // the ratio earlier would also scale the painter and change the size of the drawing.
  out.setDevicePixelRatio(ratio);
  return out;
}

// Returns the icon for a name, colour and size, drawing it at the first request. Entries are never
// dropped, so the table grows with the number of different combinations; a colour or size that
// changes continuously would add an entry for each step. A change of appearance needs no clearing,
// because another colour makes another key. The table has no lock and QPixmap belongs to the GUI
// thread, so call it from there.
QIcon icon(QStringView name, const QColor& color, double points) {
  // Rows of buttons ask for the same few icons on every change; each is drawn once.
  static QHash<QString, QIcon> drawn;
  // All that shapes the picture has to be in the key, the alpha included: "plus" in opaque black
  // at 13 points gives "plus|#ff000000|13". QString::number keeps six significant digits, so sizes
  // that differ only beyond those share one icon.
  const QString key = name.toString() + u'|' + color.name(QColor::HexArgb) + u'|' + QString::number(points);
  // constFind looks without inserting, unlike operator[]. Returning the found icon is cheap, as
  // copies of a QIcon share their data.
  if (const auto found = drawn.constFind(key); found != drawn.cend()) return *found;
  // Inserts an empty icon and fills it in place. The reference holds only while nothing else is
  // inserted, so the calls made until the return must not add to this table; image() doesn't.
  QIcon& made = drawn[key];
  // At 13 points this adds one pixmap of 13 pixels and one of 26, and QIcon chooses between them
  // for the screen. An unknown name gives null pixmaps, which addPixmap ignores, so an icon
  // without pixmaps is stored and the next request for that name is answered from the table as
  // well.
  for (double ratio : {1.0, 2.0}) made.addPixmap(QPixmap::fromImage(image(name, color, points, ratio)));
  return made;
}

}  // namespace SymbolCatalog

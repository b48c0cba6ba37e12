/*
 * Turns values and the library types inside them into a stream of words for a hasher, with the
 * same templates serving the stable and the dynamic one. `Walker` writes plain payloads at once
 * and puts nested values on a work stack, so the order of its pushes fixes the order of the
 * stream. Kind words, presence words and length prefixes go before the data they describe, which
 * keeps differently shaped values from producing the same stream. Content, closures, styles and
 * tiling frames enter through 128-bit hashes of their own instead of being walked. Changing the
 * order or number of writes changes the resulting hashes.
 */
#include "runel/library/foundations/value_hash.h"

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/closure.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/plugin.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/dash.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"
#include "runel/library/visualize/tiling.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/utils/arc.h"

#include "content_record.h"
#include "work_stack.h"

namespace runel {

namespace {

// Hashes the bit pattern, not the number: 0.0 and -0.0 compare equal as doubles but write
// different words, and so do NaNs with different bits.
void write_f64(auto& h, double v) { h.write_u64(std::bit_cast<uint64_t>(v)); }
void write_span(auto& h, Span span) { h.write_u64(span.raw()); }

void write_length(auto& h, const Length& length) {
  write_f64(h, length.abs.to_raw());
  write_f64(h, length.em.get());
}
// The overload lets the stroke and dash code serve `Length` and `Abs` alike; an `Abs` writes one
// word where a `Length` writes two.
void write_length(auto& h, Abs abs) { write_f64(h, abs.to_raw()); }
void write_rel(auto& h, const Rel<Length>& rel) {
  write_f64(h, rel.rel.get());
  write_length(h, rel.abs);
}

// A presence word, then the payload when there is one.
template <class H, class T, class F>
void write_optional(H& h, const std::optional<T>& value, F&& write) {
  // Without this word, a missing setting followed by a present one would write the same stream as
  // the two swapped.
  h.write_usize(value ? 1 : 0);
  if (value) write(*value);
}
// An automatic setting writes a lone 0, so it differs from a custom setting that happens to hold
// the default.
template <class H, class T, class F>
void write_smart(H& h, const Smart<T>& setting, F&& write) {
  h.write_usize(setting.is_custom() ? 1 : 0);
  if (setting.is_custom()) write(setting.custom_value());
}

template <class H, class T>
void write_dash(H& h, const DashPattern<T, DashLength<T>>& dash) {
  h.write_length_prefix(dash.array.size());
  for (const DashLength<T>& entry : dash.array) {
    // An entry that stands for the line width has no length to write, so the word tells it from an
    // entry with a length of its own.
    h.write_usize(entry.is_line_width() ? 0 : 1);
    if (!entry.is_line_width()) write_length(h, entry.get());
  }
  write_length(h, dash.phase);
}

// The first word separates the two families, so the number of a process space cannot be taken for
// the start of a spot color's data.
template <class H>
void write_color_space(H& h, const ColorSpace& space) {
  if (const ProcessColorSpace* process = space.process()) {
    h.write_usize(0);
    return h.write_usize(static_cast<uint64_t>(*process));
  }
  h.write_usize(1);
  space.spot()->hash(h);
}

// Walks a value with a work stack instead of recursion, so that arrays, dictionaries, arguments
// and pre-applied functions nested to any depth cost heap, not stack.
template <class H>
class Walker {
 public:
  explicit Walker(H& h) : m_h(h) {}

  // The first step runs directly, so that a value without nested ones never touches the heap.
  void value(const Value& value) {
    // Writes a plain value completely, but for a collection or a function only the start; `run`
    // then writes what was left on the stack.
    hash_value(value);
    run();
  }
  // The function's own span is left out here. A function hashed as a `Value` has its span written
  // after it, so the two streams differ.
  void func(const Func& func) {
    hash_func(func);
    run();
  }
  // The same stream as an `Op::Args` task, one argument after the other: a value that nests
  // nothing then never touches the heap.
  void args(std::span<const Arg> args) {
    m_h.write_length_prefix(args.size());
    for (const Arg& arg : args) {
      write_span(m_h, arg.span);
      m_h.write_usize(arg.name ? 1 : 0);
      if (arg.name) m_h.write_str(arg.name->view());
      hash_value(arg.value.v);
      // The stack has to be emptied before the loop goes on, or the nested parts of this argument
      // would land behind its closing span and the next argument.
      run();
      m_h.write_u64(arg.value.span.raw());
    }
  }

 private:
  // The operation tells how to read a task's untyped pointer. `Span` uses no pointer and carries
  // the raw span in the count field instead.
  enum class Op : uint8_t {
    Value,  // one value
    Items,  // the rest of an array's items
    Entries,  // the rest of a dictionary's entries
    Args,  // the rest of an argument list
    Func,  // one function, without its span
    WithTail,  // what follows the inner function of a pre-applied one
    Span,  // a span written after a value
  };
  using Task = typename WorkStack<Op>::Task;

  void push(Op op, const void* ptr, uint64_t count = 0) { m_stack.push(op, ptr, count); }
  void push_rest(Op op, const auto* head, uint64_t count) { m_stack.push_rest(op, head, count); }

  // Each task writes its own words and pushes what comes after them. The last push runs first, so
  // work that belongs later in the stream must be pushed earlier.
  void run() {
    m_stack.drain([&](const Task& task) {
      switch (task.op) {
        case Op::Value: hash_value(*static_cast<const Value*>(task.ptr)); break;
        case Op::Items: {
          const auto* item = static_cast<const Value*>(task.ptr);
          // Pushed under the item, so the following items wait until this one and everything
          // nested in it is written.
          push_rest(Op::Items, item, task.count);
          push(Op::Value, item);
          break;
        }
        case Op::Entries: {
          const auto* entry = static_cast<const Dict::Entry*>(task.ptr);
          push_rest(Op::Entries, entry, task.count);
          // The key goes straight into the stream, ahead of its value. Entries follow the
          // dictionary's iteration order, so that order counts towards the hash.
          m_h.write_str(entry->first.view());
          push(Op::Value, &entry->second);
          break;
        }
        case Op::Args: {
          const auto* arg = static_cast<const Arg*>(task.ptr);
          push_rest(Op::Args, arg, task.count);
          // Must write the same words in the same order as the loop in `args`: argument span, name
          // presence, name, value, value span. Otherwise the same arguments would hash differently
          // depending on the route.
          write_span(m_h, arg->span);
          m_h.write_usize(arg->name ? 1 : 0);
          if (arg->name) m_h.write_str(arg->name->view());
          // Pushed before the value so that it comes out after it, nested parts included.
          push(Op::Span, nullptr, arg->value.span.raw());
          push(Op::Value, &arg->value.v);
          break;
        }
        case Op::Func: hash_func(*static_cast<const Func*>(task.ptr)); break;
        case Op::WithTail: {
          const auto* with = static_cast<const Func::With*>(task.ptr);
          // The inner function's span is written here because the `Func` task leaves it out.
          write_span(m_h, with->func.span());
          write_span(m_h, with->args.span());
          std::span<const Arg> items = with->args.items().as_slice();
          m_h.write_length_prefix(items.size());
          // The guard is needed because the `Args` task reads its first argument without looking
          // at the count.
          if (!items.empty()) push(Op::Args, items.data(), items.size());
          break;
        }
        case Op::Span: m_h.write_u64(task.count); break;
      }
    });
  }

  void hash_value(const Value& v) {
    H& h = m_h;
    // The kind goes first, so `None` and `Auto` differ without any payload, and so do the integer
    // 1 and `true`. The enumerator's number becomes part of the hash, so reordering the kinds
    // changes hashes.
    h.write_usize(static_cast<uint64_t>(v.kind()));
    switch (v.kind()) {
      case ValueKind::None:
      case ValueKind::Auto: return;
      case ValueKind::Bool: return h.write_u8(v.as<bool>() ? 1 : 0);
      case ValueKind::Int: return h.write_i64(v.as<int64_t>());
      case ValueKind::Float: return write_f64(h, v.as<double>());
      case ValueKind::Length: return write_length(h, v.as<Length>());
      case ValueKind::Angle: return write_f64(h, v.as<Angle>().to_rad());
      case ValueKind::Ratio: return write_f64(h, v.as<Ratio>().get());
      case ValueKind::Relative: return write_rel(h, v.as<Rel<Length>>());
      case ValueKind::Fraction: return write_f64(h, v.as<Fr>().get());
      case ValueKind::Color: return v.as<Color>().hash(h);
      case ValueKind::Gradient: return hash_gradient(h, v.as<Gradient>());
      case ValueKind::Tiling: return hash_tiling(h, v.as<Tiling>());
      case ValueKind::Symbol: return v.as<Symbol>().hash(h);
      case ValueKind::Version: return v.as<Version>().hash(h);
      case ValueKind::Str: return h.write_str(v.as<Str>().view());
      // The buffer's 128-bit hash stands in for its bytes, so what is written here has the same
      // size however long the buffer is.
      case ValueKind::Bytes: return h.write_u128(v.as<Bytes>().hash128());
      case ValueKind::Label: return v.as<Label>().hash(h);
      case ValueKind::Datetime: return v.as<Datetime>().hash(h);
      case ValueKind::Decimal: return v.as<Decimal>().hash(h);
      case ValueKind::Duration: return v.as<Duration>().hash(h);
      case ValueKind::Content: return hash_content(h, v.as<Content>());
      case ValueKind::Styles: return hash_styles(h, v.as<Styles>());
      case ValueKind::Array: {
        const Array& array = v.as<Array>();
        // The length marks where the nested array ends. Without it, `[[1], 2]` and `[[1, 2]]`
        // would both write array, array, integer 1, integer 2.
        h.write_length_prefix(array.size());
        if (!array.empty()) push(Op::Items, array.begin(), array.size());
        return;
      }
      case ValueKind::Dict: {
        const Dict& dict = v.as<Dict>();
        h.write_length_prefix(dict.size());
        if (!dict.empty()) push(Op::Entries, dict.begin(), dict.size());
        return;
      }
      case ValueKind::Func: {
        const Func& func = v.as<Func>();
        // Pushed under the function, so for a pre-applied one the span comes after the whole chain
        // of inner functions and their arguments.
        push(Op::Span, nullptr, func.span().raw());
        push(Op::Func, &func);
        return;
      }
      case ValueKind::Args: {
        const Args& args = v.as<Args>();
        write_span(h, args.span());
        std::span<const Arg> items = args.items().as_slice();
        h.write_length_prefix(items.size());
        if (!items.empty()) push(Op::Args, items.data(), items.size());
        return;
      }
      case ValueKind::Type: return v.as<Type>().hash(h);
      case ValueKind::Module: return v.as<Module>().hash(h);
      case ValueKind::Dyn: return v.as<DynValue>().hash(h);
    }
  }

  // Writes the kind and then what identifies a function of that kind. Only a pre-applied function
  // leaves tasks behind, so a caller must drain the stack afterwards.
  void hash_func(const Func& func) {
    H& h = m_h;
    h.write_usize(static_cast<uint64_t>(func.kind()));
    switch (func.kind()) {
      // A native function is identified by the address of its data, so the word is meaningful only
      // within the running process.
      case Func::Kind::Native: return h.write_usize(reinterpret_cast<uintptr_t>(func.native_data()));
      case Func::Kind::Element: return h.write_usize(element_word(func.element()->vtable()));
      // A closure enters as its cached hash. Computing that the first time starts new walks for
      // its default values, so closures nested through defaults do use the call stack.
      case Func::Kind::Closure: return h.write_u128(closure_hash(*func.closure()));
      case Func::Kind::PluginFunc: {
        const PluginFunc& plugin = *func.plugin_func();
        // The name alone would not do, since two plugins may export the same one; the plugin's
        // bytes and lineage are written ahead of it.
        h.write_u128(plugin.plugin.bytes().hash128());
        h.write_u128(plugin.plugin.lineage());
        return h.write_str(plugin.name.view());
      }
      case Func::Kind::With: {
        const Func::With* with = func.with_parts();
        // The tail waits under the inner function. For `f` with 1 applied and then 2, the stream
        // is the pre-applied kind twice, then `f`, then the tail with 1, then the tail with 2.
        push(Op::WithTail, with);
        push(Op::Func, &with->func);
        return;
      }
    }
  }

  H& m_h;
  WorkStack<Op> m_stack;
};

}  // namespace

void Value::hash(StableHasher& h) const { Walker<StableHasher>(h).value(*this); }
void Value::hash(DynHasher& h) const { Walker<DynHasher>(h).value(*this); }

void Func::hash(StableHasher& h) const { Walker<StableHasher>(h).func(*this); }
void Func::hash(DynHasher& h) const { Walker<DynHasher>(h).func(*this); }

// Covers the arguments alone; the span of an argument list as a whole is not part of this stream.
template <class H>
void hash_args(H& h, std::span<const Arg> args) {
  Walker<H>(h).args(args);
}

template <class H>
void hash_content(H& h, const Content& content) {
  const ContentHeader& header = content.header();
  std::span<const uint64_t> words = header.lifecycle.high().words();
  // Which header parts follow, and how many high lifecycle words: most content has no label, no
  // location and no lifecycle bits, and then writes five words.
  const uint64_t low = header.lifecycle.low();
  // Bit 0 marks a label, bit 1 a location, bit 2 low lifecycle bits, and the number of high words
  // starts at bit 8. A label with low bits and two high words gives 1 + 4 + 512 = 517. Written
  // ahead of the optional parts, it tells which of them follow.
  const uint64_t parts = (header.label ? 1 : 0) | (header.location ? 2 : 0) | (low != 0 ? 4 : 0) |
                         static_cast<uint64_t>(words.size()) << 8;
  if constexpr (std::is_same_v<H, StableHasher>) {
    // The same words as below in one write: content is hashed often, and a word per call costs
    // as much again as hashing it.
    if (words.empty()) {
      // Nine words are the most that content without high lifecycle words can need: one each for
      // element, parts, label, low bits and span, and two each for location and field hash. High
      // words have no such bound, which is why they take the longer way below.
      uint64_t buffer[9];
      const size_t n = content_record_words(content, buffer);
      h.write(buffer, n * sizeof(uint64_t));
      return;
    }
  }
  // Taken for the dynamic hasher and for content with high lifecycle words. The order here and in
  // `content_record_words` must stay the same, so a part added to one has to be added to the
  // other.
  h.write_usize(element_word(content.vtable()));
  h.write_u64(parts);
  if (header.label) h.write_u64(header.label->name().raw());
  if (header.location) h.write_u128(header.location->raw());
  if (low != 0) h.write_u64(low);
  for (uint64_t word : words) h.write_u64(word);
  h.write_u128(content.elem_hash());
  write_span(h, content.span());
}

// A digest that needs no hasher. It covers the same parts as `hash_content` but mixes them
// differently, so the two results cannot stand in for each other.
u128 content_digest(const Content& content) {
  const ContentHeader& header = content.header();
  // A missing label or location reads as 0, which no label or location is, so the words tell
  // the same as the hash's presence word and the parts that follow it.
  const uint64_t label = header.label ? header.label->name().raw() : 0;
  const u128 location = header.location ? header.location->raw() : 0;
  // The field hash is SipHash's already and goes over the lanes last.
  FoldedLanes lanes{0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL};
  // Each part has a fixed place in the sequence of mixes, which is why no word for the present
  // parts is needed. A new header part needs a place of its own.
  lanes.mix(element_word(content.vtable()), content.span().raw());
  lanes.mix(label, header.lifecycle.low());
  lanes.mix(location);
  std::span<const uint64_t> high = header.lifecycle.high().words();
  // The count goes in before the words, as their number varies; without high words nothing is
  // mixed at all.
  if (!high.empty()) [[unlikely]] {
    lanes.mix(high.size(), 0);
    for (uint64_t word : high) lanes.mix(word, 0);
  }
  const u128 fields = content.elem_hash();
  return lanes.digest() ^ fields;
}

// Each entry contributes its own 128-bit hash, so the styles are not walked here. The order of the
// entries counts.
template <class H>
void hash_styles(H& h, const Styles& styles) {
  h.write_length_prefix(styles.size());
  for (const HashedStyle& entry : styles.entries()) h.write_u128(entry.hash128());
}

// The kind word comes first because the geometry after the stops varies in size: one word for a
// linear gradient, three for a conic one and six for a radial one.
template <class H>
void hash_gradient(H& h, const Gradient& gradient) {
  h.write_usize(static_cast<uint64_t>(gradient.kind()));
  const std::vector<ColorStop>& stops = gradient.stops();
  h.write_length_prefix(stops.size());
  for (const auto& [color, offset] : stops) {
    color.hash(h);
    write_f64(h, offset.get());
  }
  if (const LinearGradient* linear = gradient.as_linear()) {
    write_f64(h, linear->angle.to_rad());
  } else if (const RadialGradient* radial = gradient.as_radial()) {
    for (Ratio r : {radial->center.x, radial->center.y, radial->radius, radial->focal_center.x,
                    radial->focal_center.y, radial->focal_radius}) {
      write_f64(h, r.get());
    }
  } else if (const ConicGradient* conic = gradient.as_conic()) {
    write_f64(h, conic->angle.to_rad());
    write_f64(h, conic->center.x.get());
    write_f64(h, conic->center.y.get());
  }
  write_color_space(h, gradient.space());
  write_optional(h, gradient.relative(), [&](RelativeTo to) { h.write_usize(static_cast<uint64_t>(to)); });
  h.write_u8(gradient.anti_alias() ? 1 : 0);
}

template <class H>
void hash_tiling(H& h, const Tiling& tiling) {
  const TilingInner& t = tiling.inner();
  // The frame is represented by its hash. The six lengths after it need no prefix, as their number
  // never changes.
  h.write_u128(t.hash_of_frame());
  for (Abs a : {t.size.x, t.size.y, t.spacing.x, t.spacing.y, t.offset.x, t.offset.y}) write_f64(h, a.to_raw());
  write_optional(h, t.relative, [&](RelativeTo to) { h.write_usize(static_cast<uint64_t>(to)); });
}

template <class H>
void hash_paint(H& h, const Paint& paint) {
  h.write_usize(static_cast<uint64_t>(paint.kind()));
  if (const Color* color = paint.solid()) return color->hash(h);
  if (const Gradient* gradient = paint.gradient()) return hash_gradient(h, *gradient);
  // Reached when the paint is neither a color nor a gradient, so the tiling pointer is
  // dereferenced unchecked.
  hash_tiling(h, *paint.tiling());
}

// Each setting starts with its own presence word, so a stroke that sets only the cap cannot be
// mistaken for one that sets only the join.
template <class H, class T>
void hash_stroke(H& h, const BasicStroke<T>& stroke) {
  write_smart(h, stroke.paint, [&](const Paint& paint) { hash_paint(h, paint); });
  write_smart(h, stroke.thickness, [&](const T& thickness) { write_length(h, thickness); });
  write_smart(h, stroke.cap, [&](LineCap cap) { h.write_usize(static_cast<uint64_t>(cap)); });
  write_smart(h, stroke.join, [&](LineJoin join) { h.write_usize(static_cast<uint64_t>(join)); });
  // The dash has three states: automatic writes 0, explicitly no dash writes 1 and 0, and a
  // pattern writes 1, 1 and then its contents.
  write_smart(h, stroke.dash, [&](const std::optional<DashPattern<T, DashLength<T>>>& dash) {
    write_optional(h, dash, [&](const DashPattern<T, DashLength<T>>& pattern) { write_dash(h, pattern); });
  });
  write_smart(h, stroke.miter_limit, [&](Scalar limit) { write_f64(h, limit.get()); });
}

// The settings of a fixed stroke are resolved, so only the dash needs a presence word. The stream
// therefore differs from that of `hash_stroke`, even for strokes that look alike.
template <class H>
void hash_fixed_stroke(H& h, const FixedStroke& stroke) {
  hash_paint(h, stroke.paint);
  write_f64(h, stroke.thickness.to_raw());
  h.write_usize(static_cast<uint64_t>(stroke.cap));
  h.write_usize(static_cast<uint64_t>(stroke.join));
  write_optional(h, stroke.dash, [&](const DashPattern<Abs, Abs>& dash) {
    h.write_length_prefix(dash.array.size());
    // The entries here are plain lengths, so the word that `write_dash` puts before each entry is
    // missing.
    for (Abs entry : dash.array) write_f64(h, entry.to_raw());
    write_f64(h, dash.phase.to_raw());
  });
  write_f64(h, stroke.miter_limit.get());
}

template <class H>
void hash_sides(H& h, const Sides<std::optional<Rel<Length>>>& sides) {
  // The order is fixed and each side has a presence word, so the same length set only on the left
  // or only on the top gives different streams.
  for (const std::optional<Rel<Length>>* side : {&sides.left, &sides.top, &sides.right, &sides.bottom}) {
    write_optional(h, *side, [&](const Rel<Length>& rel) { write_rel(h, rel); });
  }
}

template <class H>
void hash_corners(H& h, const Corners<std::optional<Rel<Length>>>& corners) {
  // Clockwise from the top left; the order is part of the hash.
  for (const std::optional<Rel<Length>>* corner :
       {&corners.top_left, &corners.top_right, &corners.bottom_right, &corners.bottom_left}) {
    write_optional(h, *corner, [&](const Rel<Length>& rel) { write_rel(h, rel); });
  }
}

namespace {

// The two levels of optional stay distinct: an unset side writes 0, a side set to no stroke writes
// 1 and 0, and a stroke writes 1, 1 and its settings. `stroke_of` hides whether the stroke is held
// directly or shared.
template <class H, class S, class F>
void hash_side_strokes(H& h, const Sides<std::optional<std::optional<S>>>& sides, F&& stroke_of) {
  for (const std::optional<std::optional<S>>* side : {&sides.left, &sides.top, &sides.right, &sides.bottom}) {
    write_optional(h, *side, [&](const std::optional<S>& inner) {
      write_optional(h, inner, [&](const S& stroke) { hash_stroke(h, stroke_of(stroke)); });
    });
  }
}

}  // namespace

template <class H>
void hash_sides(H& h, const Sides<std::optional<std::optional<Stroke>>>& sides) {
  // The spelled-out return type matters: without it the lambda would return a copy of the stroke
  // instead of a reference.
  hash_side_strokes(h, sides, [](const Stroke& stroke) -> const Stroke& { return stroke; });
}

// A shared stroke hashes as its contents, so sharing never changes a key.
template <class H>
void hash_sides(H& h, const Sides<std::optional<std::optional<Arc<Stroke>>>>& sides) {
  hash_side_strokes(h, sides, [](const Arc<Stroke>& stroke) -> const Stroke& { return *stroke; });
}

// The template bodies live in this source file, so other source files can link only against the
// instantiations listed here. A new hash template needs a line in this list, and a new hasher type
// needs a use of the macro below.
#define RUNEL_INSTANTIATE_VALUE_HASH(H)                                                     \
  template void hash_args<H>(H&, std::span<const Arg>);                                     \
  template void hash_content<H>(H&, const Content&);                                        \
  template void hash_styles<H>(H&, const Styles&);                                          \
  template void hash_gradient<H>(H&, const Gradient&);                                      \
  template void hash_tiling<H>(H&, const Tiling&);                                          \
  template void hash_paint<H>(H&, const Paint&);                                            \
  template void hash_stroke<H, Length>(H&, const BasicStroke<Length>&);                     \
  template void hash_stroke<H, Abs>(H&, const BasicStroke<Abs>&);                           \
  template void hash_fixed_stroke<H>(H&, const FixedStroke&);                               \
  template void hash_sides<H>(H&, const Sides<std::optional<Rel<Length>>>&);                \
  template void hash_corners<H>(H&, const Corners<std::optional<Rel<Length>>>&);            \
  template void hash_sides<H>(H&, const Sides<std::optional<std::optional<Stroke>>>&);      \
  template void hash_sides<H>(H&, const Sides<std::optional<std::optional<Arc<Stroke>>>>&);
RUNEL_INSTANTIATE_VALUE_HASH(StableHasher)
RUNEL_INSTANTIATE_VALUE_HASH(DynHasher)
#undef RUNEL_INSTANTIATE_VALUE_HASH

u128 closure_hash(const ClosureRecord& record) {
  // Computed once and kept in the record, so the closure must not change after its first hash.
  return record.hash.get_or_insert_with([&] {
    const Closure& closure = record.closure;
    // A stable hasher of its own makes the result independent of which hasher asked for it first,
    // which the cached value depends on.
    StableHasher h;
    h.write_usize(static_cast<uint64_t>(closure.node.kind));
    closure.node.node.hash(h);
    // The count separates the defaults from the captured variables that follow.
    h.write_length_prefix(closure.defaults.size());
    for (const Value& value : closure.defaults) value.hash(h);
    closure.captured.hash(h);
    h.write_usize(closure.num_pos_params);
    return h.finish128();
  });
}

}  // namespace runel

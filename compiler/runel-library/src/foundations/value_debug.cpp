// The debug texts of values and of the few library types whose text lives here, the display text
// of decimals, and the representation of `none`.
#include "runel/library/foundations/value_debug.h"

#include <fmt/format.h>

#include "../layout/debug_float.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"

#include "work_stack.h"

namespace runel {

// ---- The formatter ------------------------------------------------------------------------------

void DebugFormatter::write(std::string_view text) {
  // Indentation is written only when the first character of a line arrives, not when the line
  // break does. Blank lines therefore get no trailing spaces, and a depth changed right after a
  // line break still applies to the next line. At depth 1, "a\nb" on a fresh line comes out with
  // four spaces before each letter.
  for (char c : text) {
    if (m_line_start && c != '\n') m_out.append(4 * m_depth, ' ');
    m_out.push_back(c);
    m_line_start = c == '\n';
  }
}

void DebugFormatter::pad(std::string_view text) {
  size_t count = 0;
  // Counts code points, not bytes: UTF-8 continuation bytes have the top bits 10 and are skipped,
  // so "é" counts as one.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // The comparison also keeps the unsigned subtraction from wrapping when the text is wider than
  // the field.
  size_t missing = m_options.width && *m_options.width > count ? *m_options.width - count : 0;
  size_t before = 0;
  if (m_options.align == DebugOptions::Align::Right) before = missing;
  // An odd remainder puts the extra fill character after the text: "None" centred in a width of 7
  // misses 3, so 1 goes before and 2 after.
  if (m_options.align == DebugOptions::Align::Center) before = missing / 2;
  write(std::string(before, m_options.fill));
  write(text);
  write(std::string(missing - before, m_options.fill));
}

// The depth rises only after the opening is written, so the opening stays on the level of its
// surroundings. `spaced` matters in the compact layout alone, where it gives `{ a: 1 }` instead of
// `{a: 1}`.
void DebugFormatter::open(std::string_view opening, bool spaced) {
  write(opening);
  m_forms.push_back(Form{spaced, false});
  if (alternate()) m_depth++;
}

// Needs a form that was opened and not yet closed. The compact layout puts its separator before
// each item but the first, while the alternate layout starts a new line for each.
void DebugFormatter::item_begin() {
  Form& form = m_forms.back();
  if (alternate()) {
    write("\n");
  } else if (form.has_items) {
    write(", ");
  } else if (form.spaced) {
    write(" ");
  }
  // Set last, because the branches above use the old value to recognise the first item.
  form.has_items = true;
}

// In the alternate layout the last item gets its comma too, so `[1, 2]` spreads over four lines:
// `[`, `1,`, `2,` and `]`.
void DebugFormatter::item_end() {
  if (alternate()) write(",");
}

// Takes the form by value, since popping it would leave a reference dangling.
void DebugFormatter::close(std::string_view closing) {
  Form form = m_forms.back();
  m_forms.pop_back();
  if (alternate()) {
    // Lowered before the line break and the closing, so that the closing lines up with the line of
    // its opening. A form without items gets no line break and stays `[]` in both layouts.
    m_depth--;
    if (form.has_items) write("\n");
  } else if (form.has_items && form.spaced) {
    write(" ");
  }
  write(closing);
}

// ---- Texts --------------------------------------------------------------------------------------

namespace {

// fmt formats no 128-bit integers portably, so the digits are taken off one by one.
std::string u128_decimal(u128 value) {
  // The loop tests at its end so that zero still yields "0".
  std::string digits;
  do {
    // The remainder gives the last digit first, hence the insertion at the front: 42 yields "2",
    // then "42".
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// No prefix is written: 255 reads "ff" or "FF", and -1 in lower case reads as sixteen times "f".
std::string debug_int(int64_t n, DebugOptions::Hex hex) {
  // As hexadecimal, a negative integer shows its two's-complement bits.
  auto bits = static_cast<uint64_t>(n);
  switch (hex) {
    case DebugOptions::Hex::Lower: return fmt::format("{:x}", bits);
    case DebugOptions::Hex::Upper: return fmt::format("{:X}", bits);
    case DebugOptions::Hex::Off: break;
  }
  return fmt::format("{}", n);
}

std::string debug_date(const Date& d) { return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day); }
// The part of a second only where duration arithmetic left one.
std::string debug_time(const Time& t) {
  // The nanoseconds are padded to nine digits so that they read as a decimal fraction: five
  // milliseconds are 5000000 and show as ".005000000". Without the padding they would look like
  // half a second.
  std::string text = fmt::format("{:02}:{:02}:{:02}", t.hour, t.minute, t.second);
  if (t.nanosecond != 0) text += fmt::format(".{:09}", t.nanosecond);
  return text;
}

// The payload is a regular item of the form, so the alternate layout moves it to an indented line
// of its own with a comma after it.
void tuple(DebugFormatter& f, std::string_view name, std::string_view payload) {
  f.open(fmt::format("{}(", name));
  f.item_begin();
  f.write(payload);
  f.item_end();
  f.close(")");
}

// Must run between `open` and `close`. The text arrives ready made, so the formatter's options no
// longer change it, but line breaks inside it are still indented to the current depth.
void field(DebugFormatter& f, std::string_view name, std::string_view text) {
  f.item_begin();
  f.write(name);
  f.write(": ");
  f.write(text);
  f.item_end();
}

// A process color shows as its representation; anything else is taken to be a spot color, whose
// pointer is dereferenced without a check.
void debug_color(DebugFormatter& f, const Color& color) {
  if (const ProcessColor* process = color.process()) return f.write(process->repr().view());
  const SpotColor& spot = *color.spot();
  f.open("SpotColor {", true);
  field(f, "colorant", spot.colorant().debug());
  field(f, "tint", detail::debug_float(spot.tint()));
  f.close("}");
}

void debug_datetime(DebugFormatter& f, const Datetime& datetime) {
  const std::optional<Date>& date = datetime.date_part();
  const std::optional<Time>& time = datetime.time_part();
  if (date && time) return tuple(f, "Datetime", debug_date(*date) + " " + debug_time(*time));
  if (date) return tuple(f, "Date", debug_date(*date));
  // Reached only without a date, so it relies on a datetime having at least one of its two parts.
  tuple(f, "Time", debug_time(*time));
}

// An unnamed module shows `name: None`, a named one shows its name quoted inside `Some(...)`.
void debug_module(DebugFormatter& f, const Module& module) {
  std::optional<std::string_view> name = module.name();
  f.open("Module {", true);
  field(f, "name", name ? "Some(" + debug_str(*name) + ")" : "None");
  field(f, "scope", module.scope().debug());
  field(f, "content", module.content().debug());
  f.close("}");
}

// Declared ahead because the walker hands it the values it does not take apart itself.
void debug_leaf(DebugFormatter& f, const Value& v);

// Writes a value with a work stack instead of recursion, so that arrays, dictionaries and
// arguments nested to any depth cost heap, not stack.
class DebugWalker {
 public:
  explicit DebugWalker(DebugFormatter& f) : m_f(f) {}

  // Tasks hold bare pointers into the value, so it must stay alive and unchanged until the stack
  // is empty.
  void run(const Value& value) {
    step(value);
    m_stack.drain([&](const Task& task) {
      switch (task.op) {
        case Op::Value: step(*static_cast<const Value*>(task.ptr)); break;
        case Op::Items: {
          const auto* item = static_cast<const Value*>(task.ptr);
          // Pushes the rest of the array and the item end before the item's value. The task pushed
          // last runs first, so the value is written whole, however deep it goes, then its item
          // end, then the next item.
          begin_item(Op::Items, item, task.count);
          push(Op::Value, item);
          break;
        }
        case Op::Entries: {
          const auto* entry = static_cast<const Dict::Entry*>(task.ptr);
          begin_item(Op::Entries, entry, task.count);
          // The key is a plain string and can be written at once; only the entry's value may nest
          // and needs a task.
          m_f.write(debug_str(entry->first.view()));
          m_f.write(": ");
          push(Op::Value, &entry->second);
          break;
        }
        case Op::Args: {
          const auto* arg = static_cast<const Arg*>(task.ptr);
          begin_item(Op::Args, arg, task.count);
          // A name is written bare, unlike a dictionary key, which is quoted. A positional
          // argument shows its value alone.
          if (arg->name) {
            m_f.write(arg->name->view());
            m_f.write(": ");
          }
          push(Op::Value, &arg->value.v);
          break;
        }
        case Op::ItemEnd: m_f.item_end(); break;
        // The pointer is read as a null-terminated string when the task runs, possibly long after
        // it was pushed. The closings passed to `sequence` are literals, which live long enough.
        case Op::Close: m_f.close(static_cast<const char*>(task.ptr)); break;
      }
    });
  }

 private:
  // The operation decides what a task's pointer refers to: a `Value`, a `Dict::Entry`, an `Arg`,
  // the closing text, or nothing for `ItemEnd`. A wrong pairing would go unnoticed by the
  // compiler, as the pointer is untyped.
  enum class Op : uint8_t {
    Value,  // one value
    Items,  // the rest of an array's items
    Entries,  // the rest of a dictionary's entries
    Args,  // the rest of an argument list
    ItemEnd,  // what follows an item
    Close,  // the closing of a form
  };
  using Task = WorkStack<Op>::Task;

  void push(Op op, const void* ptr, uint64_t count = 0) { m_stack.push(op, ptr, count); }
  // Opens a form over a sequence; its items follow, then the closing.
  void sequence(std::string_view opening, const char* closing, Op op, const void* head, size_t count) {
    // The closing is pushed first so that it runs after the items. An empty sequence pushes
    // nothing else, because the item tasks read their head without checking the count.
    m_f.open(opening);
    push(Op::Close, closing);
    if (count > 0) push(op, head, count);
  }
  // Starts the head of a sequence: the rest comes after the head and its item end.
  template <class T>
  void begin_item(Op op, const T* head, uint64_t count) {
    m_stack.push_rest(op, head, count);
    push(Op::ItemEnd, nullptr);
    m_f.item_begin();
  }

  // Collections only write their opening and schedule the rest, while a leaf is written in full
  // before this returns.
  void step(const Value& v) {
    switch (v.kind()) {
      case ValueKind::Array: {
        const Array& array = v.as<Array>();
        return sequence("[", "]", Op::Items, array.begin(), array.size());
      }
      case ValueKind::Dict: {
        const Dict& dict = v.as<Dict>();
        return sequence("{", "}", Op::Entries, dict.begin(), dict.size());
      }
      case ValueKind::Args: {
        std::span<const Arg> items = v.as<Args>().items().as_slice();
        return sequence("[", "]", Op::Args, items.data(), items.size());
      }
      default: return debug_leaf(m_f, v);
    }
  }

  DebugFormatter& m_f;
  WorkStack<Op> m_stack;
};

// Every value but the collections, which the walker takes apart.
void debug_leaf(DebugFormatter& f, const Value& v) {
  switch (v.kind()) {
    // Of the kinds handled here only `None` goes through `pad`, so width, fill and alignment have
    // no effect on the others.
    case ValueKind::None: return f.pad("None");
    case ValueKind::Auto: return f.write("Auto");
    case ValueKind::Bool: return f.write(v.as<bool>() ? "true" : "false");
    // The walker passes the same formatter down, so the option reaches nested integers too: in
    // lower-case hexadecimal, an array of 10 and 255 reads `[a, ff]`.
    case ValueKind::Int: return f.write(debug_int(v.as<int64_t>(), f.options().hex));
    case ValueKind::Float: return f.write(detail::debug_float(v.as<double>()));
    case ValueKind::Length: return f.write(v.as<Length>().debug());
    // Degrees from the stored radians by this divisor exactly, so the text never depends on how
    // the angle type converts.
    case ValueKind::Angle: return f.write(detail::debug_float(v.as<Angle>().to_rad() / 0.017453292519943295) + "deg");
    // Stored as a plain factor, so 0.5 is scaled to 50 before the percent sign.
    case ValueKind::Ratio: return f.write(detail::debug_float(v.as<Ratio>().get() * 100.0) + "%");
    case ValueKind::Relative: return f.write(v.as<Rel<Length>>().debug());
    case ValueKind::Fraction: return f.write(detail::debug_float(v.as<Fr>().get()) + "fr");
    case ValueKind::Color: return debug_color(f, v.as<Color>());
    case ValueKind::Gradient: return f.write(v.as<Gradient>().debug());
    case ValueKind::Tiling: return tuple(f, "Tiling", v.as<Tiling>().debug());
    case ValueKind::Symbol: return tuple(f, "Symbol", debug_str(v.as<Symbol>().get().view()));
    case ValueKind::Version: return tuple(f, "Version", v.as<Version>().display());
    case ValueKind::Str: return f.write(debug_str(v.as<Str>().view()));
    // Shows the length and not the contents, so different buffers of equal size read the same.
    case ValueKind::Bytes: return f.write(fmt::format("Bytes({})", v.as<Bytes>().size()));
    case ValueKind::Label: return tuple(f, "Label", v.as<Label>().name().debug());
    case ValueKind::Datetime: return debug_datetime(f, v.as<Datetime>());
    case ValueKind::Decimal: return tuple(f, "Decimal", v.as<Decimal>().to_text().view());
    case ValueKind::Duration: {
      const Duration& d = v.as<Duration>();
      // Written as one finished text rather than as a form, so it stays on one line in the
      // alternate layout as well.
      return f.write(fmt::format("Duration {{ seconds: {}, nanoseconds: {} }}", d.seconds, d.nanoseconds));
    }
    case ValueKind::Content: return f.write(v.as<Content>().debug());
    case ValueKind::Styles: {
      f.write("Styles ");
      f.open("[");
      for (const HashedStyle& entry : v.as<Styles>().entries()) {
        f.item_begin();
        f.write(entry.style().debug());
        f.item_end();
      }
      return f.close("]");
    }
    // The walker handles these kinds before it gets here, so this serves a direct call and starts
    // a new walk on the same formatter.
    case ValueKind::Array:
    case ValueKind::Dict:
    case ValueKind::Args: return debug_value(f, v);
    // A function without a name shows as `Func(..)`.
    case ValueKind::Func: return f.write(fmt::format("Func({})", v.as<Func>().name().value_or("..")));
    case ValueKind::Type: return f.write(fmt::format("Type({})", v.as<Type>().long_name()));
    case ValueKind::Module: return debug_module(f, v.as<Module>());
    case ValueKind::Dyn: return f.write(v.as<DynValue>().debug());
  }
}

}  // namespace

// Writes at the formatter's current depth and position, so it can also be used inside a form that
// is already open.
void debug_value(DebugFormatter& f, const Value& value) { DebugWalker(f).run(value); }

std::string debug_text(const Value& value, const DebugOptions& options) {
  std::string out;
  DebugFormatter f(out, options);
  debug_value(f, value);
  return out;
}

std::string Value::debug() const { return debug_text(*this); }

void debug_location(DebugFormatter& f, Location location) {
  // The compact form keeps only the low 16 bits to stay short: a raw value of 74565 shows as 9029.
  // Different locations can therefore read the same, and only the alternate form tells them apart.
  u128 shown = f.alternate() ? location.raw() : location.raw() & 0xFFFF;
  f.write("Location(" + u128_decimal(shown) + ")");
}

void display_decimal(DebugFormatter& f, const Decimal& decimal) {
  f.write(decimal.display(f.options().precision).view());
}

SharedString NoneValue::repr() { return "none"; }

// Goes through `Value` so that the text is the same as for a datetime met as a value.
std::string block_debug(const Datetime& datetime) { return Value(datetime).debug(); }

}  // namespace runel

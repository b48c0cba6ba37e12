// A listener that writes every event as a short text, for comparing what a reader reported.
#pragma once

#include <string>

#include "number_text.h"
#include "runel/formats/data_events.h"

namespace runel::formats::events_trace {

// Each event passes through put(), which returns true, so this listener never stops a reader. The
// prefix tells which callback ran: 5 shows as i5 from signed_int but u5 from unsigned_int.
class Trace final : public DataEvents {
 public:
  bool null() override { return put("null"); }
  bool boolean(bool v) override { return put(v ? "true" : "false"); }
  bool signed_int(int64_t v) override { return put("i" + std::to_string(v)); }
  bool unsigned_int(uint64_t v) override { return put("u" + std::to_string(v)); }
  bool signed_int128(__int128 v) override {
    std::string s = "i128:";
    append_integer128(s, v);
    return put(s);
  }
  bool unsigned_int128(unsigned __int128 v) override {
    std::string s = "u128:";
    append_unsigned128(s, v);
    return put(s);
  }
  bool float64(double v) override {
    std::string s = "f";
    append_float(s, v);
    return put(s);
  }
  bool text(std::string_view v) override { return put("'" + std::string(v) + "'"); }
  // Only the length is kept, so a test on this text cannot tell two byte strings of equal size
  // apart.
  bool bytes(std::span<const uint8_t> v) override { return put("b" + std::to_string(v.size())); }
  // The size hint is ignored, which makes counted and open-ended sequences read the same.
  bool begin_seq(std::optional<size_t>) override { return put("["); }
  bool end_seq() override { return put("]"); }
  bool begin_map(std::optional<size_t>) override { return put("{"); }
  bool key(std::string_view k) override { return put(std::string(k) + ":"); }
  bool end_map() override { return put("}"); }
  bool tagged(std::string_view tag) override { return put("#" + std::string(tag)); }
  std::string_view error() const override { return "refused"; }

  // Grows for the life of the object and is not cleared between reads, so use a fresh Trace for
  // each text.
  std::string out;

 private:
  // The space goes in before each event but the first, so expected strings have no trailing blank.
  bool put(const std::string& s) {
    if (!out.empty()) out += ' ';
    out += s;
    return true;
  }
};

}  // namespace runel::formats::events_trace

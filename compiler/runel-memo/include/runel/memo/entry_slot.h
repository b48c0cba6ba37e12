// EntrySlot: the entries of one memo key, oldest first, with what lets a lookup sift them without
// replaying each: the first recorded call of every entry past the first, folded to a word. Owned
// by its key's table and read or changed only under that table's lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "runel/memo/eviction.h"
#include "runel/utils/hash.h"

namespace runel::memo::detail {

// The answer to a track's first recorded call, kept for one lookup. A key's entries often
// start with the same call and differ in its answer (the locator's resolution, when one
// element is laid out at many places), so the answer is asked once and a wrong entry costs a
// comparison, not a replay of everything before the difference.
struct Head {
  bool known = false;
  u128 call_hash = 0;
  u128 answer = 0;
};
template <size_t kTracks>
using Heads = std::array<Head, kTracks>;

// An entry's first recorded call on one track, folded to a word each, held beside the entry in
// its key's list: sifting a key with many entries (a page's header, laid out on every page)
// compares these with the known heads without loading each entry and its records. The track is
// the first on which the entry's first call is the newest entry's, answered otherwise, when it
// is added: the track its key's entries differ on. Folding can only make an entry look alike,
// which its records then refuse, or, as rarely as two hashes collide, make a valid entry look
// unlike, which costs a miss and not a wrong answer.
template <class Entry, size_t kTracks>
struct HeadPrint {
  using Heads = detail::Heads<kTracks>;

  static constexpr uint8_t kNone = 0xFF;
  uint8_t track = kNone;
  uint64_t call = 0;
  uint64_t answer = 0;

  static uint64_t fold(u128 v) { return static_cast<uint64_t>(v) ^ static_cast<uint64_t>(v >> 64); }
  template <size_t... I>
  static HeadPrint against(const Entry& entry, const Entry& newest, std::index_sequence<I...>) {
    HeadPrint print;
    [[maybe_unused]] auto take = [&](uint8_t track, const auto& records, const auto& theirs) {
      if (print.track != kNone || records.empty() || theirs.empty()) return;
      if (records.front().call_hash != theirs.front().call_hash || records.front().answer == theirs.front().answer)
        return;
      print = {track, fold(records.front().call_hash), fold(records.front().answer)};
    };
    (take(static_cast<uint8_t>(I), entry.records.template get<I>(), newest.records.template get<I>()), ...);
    return print;
  }
  // False only when the head of the print's track is known and answers otherwise.
  bool may_match(const Heads& heads) const {
    if (track == kNone) return true;
    const Head& head = heads[track];
    return !head.known || fold(head.call_hash) != call || fold(head.answer) == answer;
  }
};

// A key's entries, oldest first; most keys have one, which needs no list of its own.
template <class E, size_t kTracks>
class EntrySlot {
 public:
  using Entry = E;
  using Heads = detail::Heads<kTracks>;
  using Print = HeadPrint<Entry, kTracks>;

  size_t size() const { return m_first ? 1 + more_size() : 0; }
  const std::shared_ptr<const Entry>& at(size_t i) const { return i == 0 ? m_first : (*m_more)[i - 1].entry; }
  const std::shared_ptr<const Entry>& newest() const { return more_size() == 0 ? m_first : m_more->back().entry; }
  // Whether entry `i` may be valid under the heads known, by its print alone.
  bool may_match(size_t i, const Heads& heads) const { return i == 0 || (*m_more)[i - 1].print.may_match(heads); }
  void push(std::shared_ptr<const Entry> entry) {
    if (!m_first) {
      m_first = std::move(entry);
    } else {
      const Print print = Print::against(*entry, *newest(), std::make_index_sequence<kTracks>{});
      if (!m_more) m_more = std::make_unique<std::vector<Held>>();
      m_more->push_back(Held{std::move(entry), print});
    }
  }

  // Drops the entries `keep` refuses, in place, keeping the order of the rest; into `dropped`
  // when given.
  template <class Keep>
  void keep_if(Dropped* dropped, Keep&& keep) {
    if (m_more) {
      std::vector<Held>& more = *m_more;
      size_t kept = 0;
      for (size_t i = 0; i < more.size(); ++i) {
        if (keep(*more[i].entry)) {
          if (kept != i) more[kept] = std::move(more[i]);
          ++kept;
        } else if (dropped) {
          dropped->push_back(std::move(more[i].entry));
        }
      }
      more.resize(kept);
    }
    if (m_first && !keep(*m_first)) {
      if (dropped) dropped->push_back(m_first);
      if (more_size() == 0) {
        m_first.reset();
      } else {
        m_first = std::move(m_more->front().entry);
        m_more->erase(m_more->begin());
      }
    }
    if (m_more && m_more->empty()) m_more.reset();
  }

 private:
  size_t more_size() const { return m_more ? m_more->size() : 0; }

  struct Held {
    std::shared_ptr<const Entry> entry;
    Print print;
  };
  std::shared_ptr<const Entry> m_first;
  // Made for a second entry only.
  std::unique_ptr<std::vector<Held>> m_more;
};

}  // namespace runel::memo::detail

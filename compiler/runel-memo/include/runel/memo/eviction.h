// Eviction: between compiles every entry of every registered cache grows one round older, and
// entries older than the rounds a caller keeps are dropped; a use makes an entry young again.
// What is dropped may be handed back still owned (`Dropped`), for the caller to free where it
// costs least.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace runel::memo {

// Every entry of every cache grows one older, and entries older than `max_age` are dropped.
// `evict(0)` empties every cache.
void evict(size_t max_age);

// What an eviction dropped, still owned: whoever holds it decides where it is destroyed.
using Dropped = std::vector<std::shared_ptr<const void>>;
// `evict`, moving what it drops into `dropped` instead of destroying it: freeing a large cache
// costs about as much as filling it, and a caller on the critical path can free elsewhere.
void evict_into(size_t max_age, Dropped& dropped);

// `evict_into` for the caches named `name` alone, without starting a round: a caller that knows
// one cache's entries are cheaper to make again than to keep.
void evict_named_into(std::string_view name, size_t max_age, Dropped& dropped);

// Moves into `dropped` every entry that no lookup used since the last `evict`, which this does not
// count as a round: for a compile with no next compile, partway through an iteration that has
// already asked for every entry it will reuse.
void drop_unused_into(Dropped& dropped);
// `drop_unused_into` for the caches named `name` alone: for a caller that knows one memo is asked
// nothing more this round, while the others still are.
void drop_unused_named_into(std::string_view name, Dropped& dropped);

// Moves into `dropped` every entry of the caches named `name` whose run made any call on its
// `track`-th tracked input, without starting a round: for a caller that knows that input answers
// otherwise from now on, as the introspector of a compile's second iteration answers what the
// first asked of an empty one. Such entries could only miss.
void drop_asking_named_into(std::string_view name, size_t track, Dropped& dropped);

// `evict_into` in two steps: the round starts at once, and its walk, which drops into `dropped`
// what is older than `max_age` at that round, may come later, on another thread. What is used
// between the two counts for the new round.
void start_round();
void walk_round_into(size_t max_age, Dropped& dropped);

// While on, a miss first drops the entries of its key that nothing used since the last `evict`:
// for a compile with no next compile, whose rounds are its iterations. An entry that the
// iteration before made and this one would not reuse goes as soon as its replacement is wanted,
// not when the iteration ends; off by default.
bool drops_stale();
void set_drops_stale(bool on);

}  // namespace runel::memo

// WorldCall: one recorded call on the world, and `validate_world_call`, which asks it again.
//
// A plain value of a few words. Its call hash is the kind as a word, then the argument; the hash
// of an answer is computed the same way at recording and at replay, from cached content hashes
// wherever the answer has one, so replaying costs a look-up and 16 bytes of hashing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runel/library/engine/world.h"
#include "runel/syntax/file_id.h"
#include "runel/utils/hash.h"

namespace runel {

enum class WorldCallKind : uint8_t { Library = 0, Book = 1, Main = 2, Source = 3, File = 4, Font = 5, Today = 6 };

struct WorldCall {
  WorldCallKind kind = WorldCallKind::Main;
  // `source` and `file`.
  std::optional<FileId> id;
  // `font`.
  size_t index = 0;
  // `today`.
  std::optional<TodayOffset> offset;

  static WorldCall library() { return {WorldCallKind::Library, std::nullopt, 0, std::nullopt}; }
  static WorldCall book() { return {WorldCallKind::Book, std::nullopt, 0, std::nullopt}; }
  static WorldCall main() { return {WorldCallKind::Main, std::nullopt, 0, std::nullopt}; }
  static WorldCall source(FileId id) { return {WorldCallKind::Source, id, 0, std::nullopt}; }
  static WorldCall file(FileId id) { return {WorldCallKind::File, id, 0, std::nullopt}; }
  static WorldCall font(size_t index) { return {WorldCallKind::Font, std::nullopt, index, std::nullopt}; }
  static WorldCall today(std::optional<TodayOffset> offset) {
    return {WorldCallKind::Today, std::nullopt, 0, offset};
  }

  // The kind as a word, then the argument (a presence flag first for `today`'s offset).
  u128 hash128() const;
};

// The hashes of the answers, as recorded and as replayed.
namespace world_answer {
u128 library(const Library& library);
u128 book(const FontBook& book);
u128 main(FileId id);
u128 source(const FileResult<Source>& source);
u128 file(const FileResult<Bytes>& bytes);
u128 font(const std::optional<Font>& font);
u128 today(const std::optional<Datetime>& today);
}  // namespace world_answer

// Performs the call again on `world` and answers the hash of the fresh result.
u128 validate_world_call(const World& world, const WorldCall& call);

}  // namespace runel

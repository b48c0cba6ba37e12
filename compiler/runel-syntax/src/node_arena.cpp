#include "node_arena.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace runel {

namespace {

// A chunk's count starts this high while its arena may still cut blocks from it, so that blocks
// released meanwhile never bring it to zero; the arena subtracts what is left of it on leaving.
constexpr uint64_t kOpenBias = uint64_t{1} << 62;

constexpr size_t kFirstChunkBytes = size_t{4} << 10;
constexpr size_t kLastChunkBytes = size_t{64} << 10;

}  // namespace

struct NodeChunk {
  std::atomic<uint64_t> live{kOpenBias};
};

static_assert(sizeof(NodeChunk) % 8 == 0, "blocks after the chunk header stay aligned");

NodeArena::~NodeArena() { leave_chunk(); }

void NodeArena::leave_chunk() {
  if (m_chunk == nullptr) return;
  const uint64_t unused = kOpenBias - m_cut;
  if (m_chunk->live.fetch_sub(unused, std::memory_order_acq_rel) == unused) {
    m_chunk->~NodeChunk();
    ::operator delete(static_cast<void*>(m_chunk));
  }
  m_chunk = nullptr;
  m_next = m_end = nullptr;
  m_cut = 0;
}

NodeArena::Block NodeArena::allocate_slow(size_t size) {
  static_assert(kLargestBlock == kLastChunkBytes / 8, "a chunk holds several of the largest blocks");
  if (size > kLargestBlock) return {::operator new(size), nullptr};
  if (static_cast<size_t>(m_end - m_next) < size) {
    leave_chunk();
    m_next_size = m_next_size == 0 ? kFirstChunkBytes : std::min(m_next_size * 2, kLastChunkBytes);
    const size_t bytes = std::max(m_next_size, size);
    void* raw = ::operator new(sizeof(NodeChunk) + bytes);
    m_chunk = new (raw) NodeChunk;
    m_next = static_cast<char*>(raw) + sizeof(NodeChunk);
    m_end = m_next + bytes;
  }
  void* block = m_next;
  m_next += size;
  m_cut++;
  return {block, m_chunk};
}

namespace {

// Subtracts `count` freed blocks from the chunk's count, freeing the chunk when none is left.
void drop_blocks(NodeChunk* chunk, uint64_t count) {
  if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
    chunk->~NodeChunk();
    ::operator delete(static_cast<void*>(chunk));
  }
}

}  // namespace

void NodeArena::release(void* block, NodeChunk* chunk) {
  if (chunk == nullptr) {
    ::operator delete(block);
    return;
  }
  drop_blocks(chunk, 1);
}

void NodeArena::release_deferred_slow(void* block, NodeChunk* chunk) {
  if (chunk == nullptr) {
    ::operator delete(block);
    return;
  }
  flush_releases();
  t_pending = {chunk, 1};
}

void NodeArena::flush_pending() {
  const Pending pending = t_pending;
  t_pending = {};
  drop_blocks(pending.chunk, pending.count);
}

NodeArena::Scope::Scope(NodeArena& arena) : m_previous(t_current) { t_current = &arena; }

NodeArena::Scope::~Scope() { t_current = m_previous; }

}  // namespace runel

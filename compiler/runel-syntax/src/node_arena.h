// NodeArena: bulk storage for the inner-node blocks that one parse makes. Private to the package.
//
// A parse makes one block per inner node, and taking each from the general allocator was the
// largest cost of parsing after lexing. While an arena is installed on a thread (NodeArena::Scope),
// the blocks that thread makes are cut from the arena's chunks. A chunk counts its live blocks and
// frees itself when the last one is released, on whatever thread that happens, so trees share
// blocks across threads and edits as before: a chunk lives as long as any tree holds a block of it.
// The price is that a chunk's dead blocks are not reused while one of its blocks lives.
//
// The arena itself belongs to the thread that installed it. Chunks start small and grow, so that a
// reparse of a few nodes keeps little memory alive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runel {

struct NodeChunk;

class NodeArena {
 public:
  NodeArena() = default;
  // Gives up the chunk in use; its blocks stay valid.
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // Memory for a block and the chunk it was cut from; a block too large for a chunk comes from
  // operator new and its chunk is null. Returned by value, in two registers.
  struct Block {
    void* memory;
    NodeChunk* chunk;
  };
  // A block of `size` bytes (a multiple of 8, aligned to 8). Inline for the common case, a block
  // cut from the chunk in use: a parse asks once per inner node.
  Block allocate(size_t size) {
    if (size > kLargestBlock || static_cast<size_t>(m_end - m_next) < size) [[unlikely]]
      return allocate_slow(size);
    void* block = m_next;
    m_next += size;
    m_cut++;
    return {block, m_chunk};
  }
  // Frees a block that `allocate` of any arena (or, with a null chunk, operator new) gave.
  static void release(void* block, NodeChunk* chunk);
  // The same, except that a block of the chunk this thread's last deferred release met is only
  // counted: a dying tree frees many blocks of one chunk in a row, and each subtraction from the
  // chunk's count is a locked instruction, which also waits for the loads in flight. The counts
  // reach their chunks at the next `flush_releases` on this thread; until then those chunks stay.
  static void release_deferred(void* block, NodeChunk* chunk) {
    if (chunk != nullptr && chunk == t_pending.chunk) {
      t_pending.count++;
      return;
    }
    release_deferred_slow(block, chunk);
  }
  static void flush_releases() {
    if (t_pending.count != 0) flush_pending();
  }

  // The arena installed on this thread, or null.
  static NodeArena* current() { return t_current; }

  // Installs an arena on this thread for the scope's lifetime; scopes nest.
  class Scope {
   public:
    explicit Scope(NodeArena& arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    NodeArena* m_previous;
  };

 private:
  // Larger blocks (the children of long lists and of whole documents) come from operator new.
  static constexpr size_t kLargestBlock = (size_t{64} << 10) / 8;

  Block allocate_slow(size_t size);
  void leave_chunk();
  static void release_deferred_slow(void* block, NodeChunk* chunk);
  static void flush_pending();

  // Blocks released on this thread and not yet subtracted from their chunk's count (which they
  // keep above zero meanwhile, so the chunk cannot be another one at the same address).
  struct Pending {
    NodeChunk* chunk;
    uint64_t count;
  };

  static constinit inline thread_local NodeArena* t_current = nullptr;
  static constinit inline thread_local Pending t_pending{};

  NodeChunk* m_chunk = nullptr;
  char* m_next = nullptr;
  char* m_end = nullptr;
  uint64_t m_cut = 0;  // blocks cut from m_chunk, not yet added to its count
  size_t m_next_size = 0;
};

}  // namespace runel

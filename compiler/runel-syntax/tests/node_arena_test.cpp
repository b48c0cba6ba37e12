// The chunks that a parse's inner nodes are cut from: a chunk lives while any block of it does,
// whichever thread releases it and whether or not its arena is still open. Use-after-free and leaks
// here show under the sanitizer build.
#include "node_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runel/syntax/parser.h"

namespace runel {
namespace node_arena_test {

struct Block {
  unsigned char* bytes;
  NodeChunk* chunk;
  unsigned char fill;
};

TEST(NodeArena, BlocksOutliveTheArenaAndAreReleasedOnAnyThread) {
  std::vector<Block> blocks;
  {
    NodeArena arena;
    // Enough blocks to fill several chunks, and one too large for any chunk.
    for (size_t i = 0; i < 3000; i++) {
      const size_t size = i == 1500 ? size_t{1} << 16 : 64 + 8 * (i % 5);
      const NodeArena::Block block = arena.allocate(size);
      auto* bytes = static_cast<unsigned char*>(block.memory);
      NodeChunk* chunk = block.chunk;
      if (i == 1500) {
        EXPECT_EQ(chunk, nullptr);
      }
      const auto fill = static_cast<unsigned char>(i);
      std::memset(bytes, fill, size);
      blocks.push_back({bytes, chunk, fill});
    }
    // Released while the arena may still cut from the same chunk.
    NodeArena::release(blocks.back().bytes, blocks.back().chunk);
    blocks.pop_back();
  }
  for (const Block& block : blocks) EXPECT_EQ(block.bytes[0], block.fill);
  // Half on another thread, half here, interleaved across chunks. The other thread defers its
  // counts, so the chunks die on either thread, at a release or at the flush.
  std::vector<Block> odd;
  for (size_t i = 1; i < blocks.size(); i += 2) odd.push_back(blocks[i]);
  std::thread other([&odd] {
    for (const Block& block : odd) NodeArena::release_deferred(block.bytes, block.chunk);
    NodeArena::flush_releases();
  });
  for (size_t i = 0; i < blocks.size(); i += 2) NodeArena::release(blocks[i].bytes, blocks[i].chunk);
  other.join();
}

TEST(NodeArena, SubtreeOutlivesItsTreeAcrossThreads) {
  std::string text;
  for (int i = 0; i < 400; i++) text += "= Head " + std::to_string(i) + "\n*strong _and emph_* #f(x, [y])\n\n";
  std::vector<SyntaxNode> kept;
  {
    SyntaxNode root = parse(text);
    for (const SyntaxNode& child : root.children())
      if (child.is_inner()) kept.push_back(child);
    ASSERT_FALSE(kept.empty());
    // The tree goes on another thread while this one still holds its subtrees.
    std::thread drop([tree = std::move(root)]() mutable { tree = SyntaxNode(); });
    drop.join();
  }
  std::string joined;
  for (const SyntaxNode& node : kept) joined += node.full_text().view();
  EXPECT_NE(joined.find("*strong _and emph_*"), std::string::npos);
  EXPECT_NE(joined.find("f(x, [y])"), std::string::npos);
}

// A fold whose children are all leaves with inline texts is released without a look at them. A
// fold with a text on the heap or an empty inner node among its children (`[]` holds an empty
// markup body) is not such a fold, nor is one changed in place after the parse: what they hold is
// still released.
TEST(NodeArena, FoldsOfInlineLeavesAndTheirEdits) {
  const std::string long_text = "\"a string too long to be kept inline\"";
  SyntaxNode root = parse("$a^2$ $x " + long_text + "$ #[]");
  // Down the tree's own records (each unique, so written in place) to the fold of `a^2`.
  SyntaxNode& equation = root.children_mut()[0];
  SyntaxNode& math = equation.children_mut()[1];
  SyntaxNode& attach = math.children_mut()[0];
  ASSERT_EQ(attach.kind(), SyntaxKind::MathAttach);
  ASSERT_EQ(attach.children().size(), 3u);
  attach.children_mut()[0].convert_to_error("an error record in a fold that held plain leaves");
  for (SyntaxNode* node : {&attach, &math, &equation, &root}) node->refresh_summary(0, 0, 0, 0);
  EXPECT_TRUE(root.erroneous());
  ASSERT_EQ(root.errors_and_warnings().errors.size(), 1u);
  EXPECT_NE(root.full_text().view().find(long_text), std::string::npos);
  // Released here: the sanitizer build reports the error record or the long text left behind.
  root = SyntaxNode();
}

}  // namespace node_arena_test
}  // namespace runel

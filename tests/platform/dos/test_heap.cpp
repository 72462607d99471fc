// SPDX-License-Identifier: MIT
#include "platform/dos/heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/console.h"
#include "platform/dos/runtime.h"
#include "power_on.h"

namespace platform {
namespace {

// Checks the heap's accounting, its errors and the far addresses it gives to blocks. Power-on runs
// before and after each test, and the exact byte counts and segment numbers expected here rely on
// starting with nothing allocated. Calls that should fail go through run_quietly, because the heap
// reports failure as a run-time error that ends the program, and the error number comes back as
// the exit code. Blocks outlive such a program, so a test can look at the heap after it has ended.
class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { qox_test::power_on(); }
    void TearDown() override { qox_test::power_on(); }

    // Runs body as a program with its console output kept; the exit code.
    static int run_quietly(void (*body)()) {
        console::begin_capture();
        const int code = run_program(body);
        console::end_capture();
        return code;
    }
};

TEST_F(HeapTest, BlocksAreZeroFilledAndChargedInEightByteGranules) {
    auto* a = static_cast<uint8_t*>(heap::get_mem(1));
    auto* b = static_cast<uint8_t*>(heap::get_mem(100));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[0], 0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(b[i], 0) << i;
    // Sizes are rounded up to a multiple of 8 for the budget: 1 counts as 8 and 100 as 104, 112
    // together.
    EXPECT_EQ(heap::bytes_in_use(), 8u + 104u);
    EXPECT_EQ(heap::max_avail(), heap::kDefaultBudget - 112);
    EXPECT_TRUE(heap::owns(a));
    EXPECT_FALSE(heap::owns(b + 1));
    // The size asked for is kept beside the rounded charge, so this is 100 and not 104.
    EXPECT_EQ(heap::block_size(b), 100u);

    heap::free_mem(b, 100);
    heap::free_mem(a, 1);
    EXPECT_EQ(heap::bytes_in_use(), 0u);
    EXPECT_FALSE(heap::owns(a));
    EXPECT_EQ(heap::block_size(a), 0u);
}

TEST_F(HeapTest, EmptyBlocksAreUniqueAndFree) {
    void* a = heap::get_mem(0);
    void* b = heap::get_mem(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(heap::owns(a));
    EXPECT_EQ(heap::bytes_in_use(), 0u);
    // A zero-length range at the start of an empty block resolves, while a single byte is already
    // out of bounds.
    EXPECT_NE(heap::resolve(heap::far_address(a), 0), nullptr);
    EXPECT_EQ(heap::resolve(heap::far_address(a), 1), nullptr);
    heap::free_mem(a, 0);
    heap::free_mem(b, 0);
    EXPECT_FALSE(heap::owns(a));
}

TEST_F(HeapTest, ExhaustingTheBudgetIsError203) {
    heap::set_budget(1024);
    EXPECT_EQ(run_quietly([] {
                  // 1000 is a multiple of 8 and is charged as it is, which leaves 24 of 1024. The
                  // next block takes exactly those, so even one byte more fails.
                  heap::get_mem(1000);
                  EXPECT_EQ(heap::max_avail(), 24u);
                  heap::get_mem(24);
                  heap::get_mem(1);
              }),
              203);
    EXPECT_EQ(error_code(), kErrHeapOverflow);
    EXPECT_TRUE(console::captured().starts_with("Runtime error 203 at ")) << console::captured();
    EXPECT_EQ(heap::bytes_in_use(), 1024u);
}

TEST_F(HeapTest, BlocksAboveTheLargestSizeAreError203) {
    EXPECT_EQ(run_quietly([] { heap::get_mem(heap::kMaxBlock + 1); }), 203);
    EXPECT_EQ(run_quietly([] { heap::get_mem(heap::kMaxBlock); }), 0);
}

TEST_F(HeapTest, BudgetBelowWhatIsInUseLeavesNothing) {
    heap::get_mem(64);
    heap::set_budget(32);
    // 32 less the 64 in use must come out as 0, not wrap round to a huge unsigned number.
    EXPECT_EQ(heap::max_avail(), 0u);
    EXPECT_EQ(run_quietly([] { heap::get_mem(0); }), 0);
    EXPECT_EQ(run_quietly([] { heap::get_mem(1); }), 203);
}

TEST_F(HeapTest, FreeingForeignOrNullPointersIsIgnored) {
    int local = 0;
    heap::free_mem(nullptr, 16);
    heap::free_mem(&local, sizeof local);
    auto* block = static_cast<uint8_t*>(heap::get_mem(32));
    // A pointer into the middle of a block counts as foreign too: only the start address frees it.
    heap::free_mem(block + 8, 24);
    EXPECT_TRUE(heap::owns(block));
    EXPECT_EQ(heap::bytes_in_use(), 32u);
}

TEST_F(HeapTest, FreeingWithTheWrongSizeIsError204) {
    // Static because run_quietly takes a plain function pointer, so the lambda cannot capture a
    // local.
    static void* block = nullptr;
    block = heap::get_mem(40);
    EXPECT_EQ(run_quietly([] { heap::free_mem(block, 48); }), 204);
    EXPECT_TRUE(heap::owns(block)) << "the block stays as it was";
}

TEST_F(HeapTest, EachBlockHasASegmentOfItsOwn) {
    void* a = heap::get_mem(16);
    void* b = heap::get_mem(16);
    const FarPtr fa = heap::far_address(a);
    const FarPtr fb = heap::far_address(b);
    EXPECT_EQ(fa, (FarPtr{0x1000, 0}));
    EXPECT_EQ(fb, (FarPtr{0x1001, 0}));

    // The segment of a freed block is the next one handed out.
    heap::free_mem(a, 16);
    // Segments are numbered one per block whatever its size. This block of 300 bytes reaches past
    // the 16 bytes that real-mode arithmetic would put between 0x1000 and 0x1001, so a segment
    // identifies a block and is no linear address.
    void* c = heap::get_mem(300);
    EXPECT_EQ(heap::far_address(c), fa);
    EXPECT_EQ(heap::far_address(static_cast<uint8_t*>(c) + 299), (FarPtr{0x1000, 299}));

    int local = 0;
    EXPECT_TRUE(heap::far_address(&local).is_null());
    EXPECT_TRUE(heap::far_address(nullptr).is_null());
}

TEST_F(HeapTest, ResolveChecksTheBoundsOfOneLiveBlock) {
    auto* block = static_cast<uint8_t*>(heap::get_mem(256));
    const FarPtr at = heap::far_address(block);

    EXPECT_EQ(heap::resolve(at, 256), block);
    EXPECT_EQ(heap::resolve({at.segment, 16}, 240), block + 16);
    // The end of the block is a valid place for a range of no bytes.
    EXPECT_EQ(heap::resolve({at.segment, 256}, 0), block + 256);
    EXPECT_EQ(heap::resolve(at, 257), nullptr);
    // 255 + 2 = 257, one byte past the block, although the offset itself lies inside.
    EXPECT_EQ(heap::resolve({at.segment, 255}, 2), nullptr);
    EXPECT_EQ(heap::resolve({at.segment, 0xFFFF}, 1), nullptr);
    EXPECT_EQ(heap::resolve({static_cast<uint16_t>(at.segment + 1), 0}, 1), nullptr);
    EXPECT_EQ(heap::resolve({0xA000, 0}, 1), nullptr);
    EXPECT_EQ(heap::resolve({}, 1), nullptr);

    // Writes through the far address land in the block.
    std::memset(heap::resolve({at.segment, 10}, 4), 0xAB, 4);
    EXPECT_EQ(block[10], 0xAB);
    EXPECT_EQ(block[13], 0xAB);
    EXPECT_EQ(block[14], 0);

    heap::free_mem(block, 256);
    EXPECT_EQ(heap::resolve(at, 1), nullptr);
}

TEST_F(HeapTest, RunningOutOfSegmentsIsError203) {
    EXPECT_EQ(run_quietly([] {
                  // Takes each segment from 0x1000 to 0x9FFF, 0x9000 = 36864 blocks. They are
                  // empty, so the budget stays whole and the failure below can only come from the
                  // segments.
                  for (int i = 0x1000; i <= 0x9FFF; ++i) heap::get_mem(0);
                  EXPECT_EQ(heap::max_avail(), heap::kDefaultBudget) << "empty blocks cost nothing";
                  heap::get_mem(0);
              }),
              203);
}

TEST_F(HeapTest, ResetFreesEverythingAndRestoresTheBudget) {
    heap::set_budget(4096);
    heap::get_mem(100);
    heap::get_mem(200);
    heap::reset();
    EXPECT_EQ(heap::bytes_in_use(), 0u);
    EXPECT_EQ(heap::max_avail(), heap::kDefaultBudget);
    // Segment numbering starts over as well, so the first block is at 0x1000 again.
    EXPECT_EQ(heap::far_address(heap::get_mem(8)), (FarPtr{0x1000, 0}));
}

}  // namespace
}  // namespace platform

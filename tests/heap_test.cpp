// The heap: exact blocks packed without overhead, and a refusal that leaves it usable.
#include "platform/faults.h"
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Heap, SmallBlocksAreExactAndPacked)
{
    char* a = static_cast<char*>(heap_alloc(6));
    char* b = static_cast<char*>(heap_alloc(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    if (b != a + 6) {
        // a filled the end of a chunk; the next pair starts a fresh one
        a = static_cast<char*>(heap_alloc(6));
        b = static_cast<char*>(heap_alloc(1));
    }
    EXPECT_EQ(b, a + 6) << "blocks follow each other with no overhead";
    std::memcpy(a, "words", 6);
    *b = 'x';
    EXPECT_STREQ(a, "words");
}

TEST(Heap, LargeBlocksAreWhole)
{
    unsigned char* big = static_cast<unsigned char*>(heap_alloc(1 << 20));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0xA5, 1 << 20);
    EXPECT_EQ(big[(1 << 20) - 1], 0xA5);
}

TEST(Heap, RefusedRequestsLeaveTheHeapUsable)
{
    fail_heap(2, 3);
    EXPECT_NE(heap_alloc(8), nullptr);
    EXPECT_EQ(heap_alloc(8), nullptr);
    EXPECT_EQ(heap_alloc(8), nullptr);
    EXPECT_NE(heap_alloc(8), nullptr);
    fail_heap(0, 0);
}

} // namespace

// The heap: exact blocks packed without overhead, and a refusal that leaves it usable.
#include "platform/heap.h"
#include "support/faults.h"

#include <gtest/gtest.h>

#include <cstring>

// A sanitized build keeps poisoned bytes after every block, so that an overrun
// of a word is caught; its blocks are exact but not packed.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_SLACK_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_SLACK_POISONED 1
#endif
#endif

#ifdef HEAP_SLACK_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace {

TEST(Heap, SmallBlocksAreExactAndPacked)
{
    // Neither size is a multiple of a usual alignment, so rounding would show: were 6 rounded up
    // to 8, b would land at a + 8 and not at a + 6.
    char* a = static_cast<char*>(heap_alloc(6));
    char* b = static_cast<char*>(heap_alloc(1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
#ifdef HEAP_SLACK_POISONED
    EXPECT_EQ(__asan_address_is_poisoned(a + 5), 0);
    EXPECT_NE(__asan_address_is_poisoned(a + 6), 0) << "the byte after a block is poisoned";
    EXPECT_NE(__asan_address_is_poisoned(b + 1), 0);
    char* c = static_cast<char*>(heap_alloc(8));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(__asan_address_is_poisoned(c + 8), 0) << "a block of whole granules has a poisoned one after it";
#else
    if (b != a + 6) {
        // a filled the end of a chunk; the next pair starts a fresh one
        a = static_cast<char*>(heap_alloc(6));
        b = static_cast<char*>(heap_alloc(1));
    }
    EXPECT_EQ(b, a + 6) << "blocks follow each other with no overhead";
#endif
    // Five letters and the NUL fill all 6 bytes of a. The write to b comes after, so a block that
    // overlapped a's end would spoil the string compared below.
    std::memcpy(a, "words", 6);
    *b = 'x';
    EXPECT_STREQ(a, "words");
}

TEST(Heap, LargeBlocksAreWhole)
{
    unsigned char* big = static_cast<unsigned char*>(heap_alloc(1 << 20));
    ASSERT_NE(big, nullptr);
    // Writing every one of the 1,048,576 bytes, not just the last, touches the whole block.
    std::memset(big, 0xA5, 1 << 20);
    EXPECT_EQ(big[(1 << 20) - 1], 0xA5);
}

TEST(Heap, RefusedRequestsLeaveTheHeapUsable)
{
    // Requests are counted from 1 and both bounds are included: the first is granted, the second
    // and third are refused, the fourth is granted.
    fail_heap(2, 3);
    EXPECT_NE(heap_alloc(8), nullptr);
    EXPECT_EQ(heap_alloc(8), nullptr);
    EXPECT_EQ(heap_alloc(8), nullptr);
    EXPECT_NE(heap_alloc(8), nullptr);
    fail_heap(1, 1);
    EXPECT_EQ(heap_alloc(8), nullptr) << "a fault armed again counts the requests from its arming";
    // The setting outlives the test body, so it is cleared here lest it refuse requests in tests
    // run later in the same process.
    fail_heap(0, 0);
}

TEST(Heap, LimitCountsTheBytesGrantedOnly)
{
    // The limit is inclusive: 6 granted, 6 + 5 = 11 refused, 6 + 4 = 10 granted, and then not one
    // byte more.
    limit_heap(10);
    EXPECT_NE(heap_alloc(6), nullptr);
    EXPECT_EQ(heap_alloc(5), nullptr) << "11 bytes in all";
    EXPECT_NE(heap_alloc(4), nullptr) << "the refused 5 bytes did not count";
    EXPECT_EQ(heap_alloc(1), nullptr);
    // Zero lifts the limit; it does not mean that no bytes may be granted.
    limit_heap(0);
    EXPECT_NE(heap_alloc(1), nullptr);
    // Had the 10 bytes granted under the first limit still counted, 4 more would make 14 and be
    // refused.
    limit_heap(12);
    EXPECT_NE(heap_alloc(4), nullptr) << "a limit set again counts the bytes from its setting";
    limit_heap(0);
}

TEST(Heap, RoomIsFilledFirstAndThenTakenAsTheBlockThatHeapAllocWouldGive)
{
    ASSERT_NE(heap_alloc(1), nullptr) << "a chunk to carve from";
    unsigned char* room = heap_room();
    ASSERT_NE(room, nullptr);
    // The literal holds 33 bytes with its NUL, so HEAP_READ_PAST may not exceed that without this
    // copy reading beyond it.
    std::memcpy(room, "harbourmaster and the rest of it", HEAP_READ_PAST);
    // Ends the word after its seven letters, which makes the block to take 8 bytes long.
    room[7] = '\0';
    char* word = static_cast<char*>(heap_take(8));
    EXPECT_EQ(word, reinterpret_cast<char*>(room));
    EXPECT_STREQ(word, "harbour");
    char* next = static_cast<char*>(heap_alloc(1));
    ASSERT_NE(next, nullptr);
#ifndef HEAP_SLACK_POISONED
    EXPECT_EQ(next, word + 8) << "the block took its size and no more; the room left held the next";
#endif
}

#ifdef HEAP_SLACK_POISONED
TEST(Heap, RoomLeftUnusedIsPoisonedAgainPastTheNextBlock)
{
    ASSERT_NE(heap_alloc(1), nullptr);
    unsigned char* room = heap_room();
    ASSERT_NE(room, nullptr);
    // Asking for the room reserves nothing: an ordinary request made instead of heap_take starts
    // at the same address.
    char* block = static_cast<char*>(heap_alloc(3));
    ASSERT_EQ(reinterpret_cast<unsigned char*>(block), room);
    EXPECT_EQ(__asan_address_is_poisoned(block + 2), 0);
    for (std::size_t past = 3; past < HEAP_READ_PAST; ++past)
        EXPECT_NE(__asan_address_is_poisoned(block + past), 0) << past << " bytes past the block's start";
}
#endif

TEST(Heap, OffersNoRoomWhileAFaultIsArmed)
{
    ASSERT_NE(heap_alloc(1), nullptr);
    // The fifth request is still far off; being armed is enough to withhold the room.
    fail_heap(5, 5);
    EXPECT_EQ(heap_room(), nullptr) << "every request must be counted";
    fail_heap(0, 0);
    limit_heap(1000);
    EXPECT_EQ(heap_room(), nullptr);
    limit_heap(0);
    EXPECT_NE(heap_room(), nullptr);
}

} // namespace

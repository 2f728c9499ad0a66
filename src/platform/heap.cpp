// A bump allocator: small blocks carved from larger chunks, since none is ever freed.
#include "heap.h"

#include <stdlib.h>
#include <string.h>

// A sanitized build poisons what no block covers, so that AddressSanitizer
// sees the end of every block although blocks share a chunk.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLORN_POISON_SLACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLORN_POISON_SLACK 1
#endif
#endif

#ifdef QUILLORN_POISON_SLACK
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t CHUNK_SIZE = 16384;
// A request this large that doesn't fit the current chunk gets one of its own.
constexpr size_t OWN_CHUNK_FROM = CHUNK_SIZE / 4;

// Every chunk starts with a link to the chunk made before it; only a harness
// that runs the program many times in one process follows the links.
struct chunk_link {
    chunk_link* previous;
    size_t size; // usable bytes after the link
};
constexpr size_t LINK_SIZE = sizeof(chunk_link);

chunk_link* last_chunk = nullptr;
unsigned char* chunk_next = nullptr;
unsigned char* chunk_end = nullptr;
// What is left of the current chunk.
size_t room_left()
{
    return static_cast<size_t>(chunk_end - chunk_next);
}

// A chunk of size usable bytes after its link, or null.
unsigned char* new_chunk(size_t size)
{
    void* memory = malloc(LINK_SIZE + size);
    if (memory == nullptr)
        return nullptr;
    chunk_link* link = static_cast<chunk_link*>(memory);
    *link = chunk_link{last_chunk, size};
    last_chunk = link;
    return static_cast<unsigned char*>(memory) + LINK_SIZE;
}

#ifdef QUILLORN_POISON_SLACK
// A sanitized build writes nothing in the slack, which stays poisoned; the
// bytes past a block that may be read are set once, when the chunk is made.
void clear_past(unsigned char*)
{
}

// The bytes a block uses in its chunk: whole 8-byte granules, at least one
// byte past the block's end left poisoned.
size_t carved_size(size_t size)
{
    return (size + 8) & ~size_t{7};
}
#else
// The bytes past a new block may be read, and are given a value: what is read
// must be defined, though it means nothing.
void clear_past(unsigned char* end)
{
    memset(end, 0, HEAP_READ_PAST);
}

size_t carved_size(size_t size)
{
    return size;
}
#endif

// Takes the next carved bytes of the current chunk, which has room for them.
void* take(size_t size, size_t carved)
{
    void* block = chunk_next;
#ifdef QUILLORN_POISON_SLACK
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    // Room that heap_room opened here is closed again past the block, whether
    // the block came through heap_take or the room went unused.
    ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(block) + size, HEAP_READ_PAST);
#else
    static_cast<void>(size);
#endif
    chunk_next += carved;
    clear_past(chunk_next);
    return block;
}

// A block carved from the current chunk, or from a new one when it has too
// little room left; a large block that doesn't fit gets a chunk of its own
// rather than wasting the rest of one.
void* carve(size_t size)
{
    const size_t carved = carved_size(size);
    if (carved > room_left()) {
        if (size >= OWN_CHUNK_FROM)
            return new_chunk(size);
        // The chunk's last block may be read HEAP_READ_PAST bytes past its end as well.
        unsigned char* chunk = new_chunk(CHUNK_SIZE + HEAP_READ_PAST);
        if (chunk == nullptr)
            return nullptr;
#ifdef QUILLORN_POISON_SLACK
        memset(chunk, 0, CHUNK_SIZE + HEAP_READ_PAST);
        ASAN_POISON_MEMORY_REGION(chunk, CHUNK_SIZE + HEAP_READ_PAST);
#endif
        chunk_next = chunk;
        chunk_end = chunk + CHUNK_SIZE;
    }
    return take(size, carved);
}

} // namespace

void* heap_alloc(size_t size)
{
    // The common case, a word that fits in the current chunk, is a bump of a pointer.
    const size_t carved = carved_size(size);
    if (carved <= room_left())
        return take(size, carved);
    return carve(size);
}

unsigned char* heap_room()
{
    // Only the bump path offers room; a block that needs a new chunk comes from heap_alloc.
    if (carved_size(HEAP_READ_PAST) > room_left())
        return nullptr;
#ifdef QUILLORN_POISON_SLACK
    ASAN_UNPOISON_MEMORY_REGION(chunk_next, HEAP_READ_PAST);
#endif
    return chunk_next;
}

void* heap_take(size_t size)
{
    return take(size, carved_size(size));
}

// Only a harness's build, which asks for it, has this: the program never
// gives a block back.
#ifdef QUILLORN_RELEASE_HEAP
void release_heap()
{
    while (last_chunk != nullptr) {
        chunk_link* previous = last_chunk->previous;
#ifdef QUILLORN_POISON_SLACK
        ASAN_UNPOISON_MEMORY_REGION(last_chunk, LINK_SIZE + last_chunk->size);
#endif
        free(last_chunk);
        last_chunk = previous;
    }
    chunk_next = nullptr;
    chunk_end = nullptr;
}
#endif

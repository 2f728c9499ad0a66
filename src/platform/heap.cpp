// A bump allocator: small blocks carved from larger chunks, since none is ever freed.
#include "heap.h"

#include "faults.h"

#include <cstdlib>

namespace {

constexpr std::size_t CHUNK_SIZE = 16384;
// A request this large gets a chunk of its own rather than wasting the rest of one.
constexpr std::size_t OWN_CHUNK_FROM = CHUNK_SIZE / 4;

unsigned char* chunk_next = nullptr;
std::size_t chunk_left = 0;

unsigned long requests = 0;
unsigned long refuse_first = 0;
unsigned long refuse_last = 0;

bool refused()
{
    ++requests;
    return refuse_first != 0 && requests >= refuse_first && requests <= refuse_last;
}

} // namespace

void* heap_alloc(std::size_t size)
{
    if (refused())
        return nullptr;
    if (size >= OWN_CHUNK_FROM)
        return std::malloc(size);
    if (size > chunk_left) {
        void* chunk = std::malloc(CHUNK_SIZE);
        if (chunk == nullptr)
            return nullptr;
        chunk_next = static_cast<unsigned char*>(chunk);
        chunk_left = CHUNK_SIZE;
    }
    void* block = chunk_next;
    chunk_next += size;
    chunk_left -= size;
    return block;
}

void fail_heap(unsigned long first, unsigned long last)
{
    refuse_first = first;
    refuse_last = last;
    requests = 0;
}

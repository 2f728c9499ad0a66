// Introsort over raw elements: quicksort, insertion sort for short runs, heapsort as a guard.
#include "sort.h"

#include <cstring>

namespace {

// Runs this short are finished by insertion sort.
constexpr std::size_t SHORT_RUN = 12;

struct array {
    std::size_t size;
    compare_fn compare;
};

void swap_elements(const array& a, unsigned char* x, unsigned char* y)
{
    if (a.size == sizeof(void*)) {
        void* t;
        std::memcpy(&t, x, sizeof t);
        std::memcpy(x, y, sizeof t);
        std::memcpy(y, &t, sizeof t);
        return;
    }
    for (std::size_t i = 0; i < a.size; ++i) {
        unsigned char t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

bool less(const array& a, const unsigned char* x, const unsigned char* y)
{
    return a.compare(x, y) < 0;
}

void insertion_sort(const array& a, unsigned char* base, std::size_t n)
{
    unsigned char* end = base + n * a.size;
    for (unsigned char* p = base + a.size; p < end; p += a.size)
        for (unsigned char* q = p; q > base && less(a, q, q - a.size); q -= a.size)
            swap_elements(a, q, q - a.size);
}

void sift_down(const array& a, unsigned char* base, std::size_t root, std::size_t n)
{
    for (;;) {
        std::size_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && less(a, base + child * a.size, base + (child + 1) * a.size))
            ++child;
        if (!less(a, base + root * a.size, base + child * a.size))
            return;
        swap_elements(a, base + root * a.size, base + child * a.size);
        root = child;
    }
}

void heap_sort(const array& a, unsigned char* base, std::size_t n)
{
    for (std::size_t i = n / 2; i-- > 0;)
        sift_down(a, base, i, n);
    for (std::size_t i = n; i-- > 1;) {
        swap_elements(a, base, base + i * a.size);
        sift_down(a, base, 0, i);
    }
}

// Puts the median of the first, middle and last elements at the front, as the
// pivot, and the largest of the three last, which bounds the upward scan.
void median_to_front(const array& a, unsigned char* base, std::size_t n)
{
    unsigned char* lo = base;
    unsigned char* mid = base + (n / 2) * a.size;
    unsigned char* hi = base + (n - 1) * a.size;
    if (less(a, mid, lo))
        swap_elements(a, mid, lo);
    if (less(a, hi, mid)) {
        swap_elements(a, hi, mid);
        if (less(a, mid, lo))
            swap_elements(a, mid, lo);
    }
    swap_elements(a, lo, mid);
}

// Hoare partition around the pivot at the front; returns the pivot's final index.
std::size_t partition(const array& a, unsigned char* base, std::size_t n)
{
    unsigned char* end = base + n * a.size;
    unsigned char* i = base;
    unsigned char* j = end;
    for (;;) {
        do
            i += a.size;
        while (i < end && less(a, i, base));
        do
            j -= a.size;
        while (less(a, base, j));
        if (i >= j)
            break;
        swap_elements(a, i, j);
    }
    swap_elements(a, base, j);
    return static_cast<std::size_t>(j - base) / a.size;
}

void intro_sort(const array& a, unsigned char* base, std::size_t n, int depth)
{
    while (n > SHORT_RUN) {
        if (depth-- == 0) {
            heap_sort(a, base, n);
            return;
        }
        median_to_front(a, base, n);
        std::size_t p = partition(a, base, n);
        unsigned char* right = base + (p + 1) * a.size;
        std::size_t right_n = n - p - 1;
        // Recurse into the smaller side so that the stack stays logarithmic.
        if (p < right_n) {
            intro_sort(a, base, p, depth);
            base = right;
            n = right_n;
        } else {
            intro_sort(a, right, right_n, depth);
            n = p;
        }
    }
    insertion_sort(a, base, n);
}

} // namespace

void sort_array(void* base, std::size_t count, std::size_t size, compare_fn compare)
{
    if (count < 2 || size == 0)
        return;
    int depth = 0;
    for (std::size_t n = count; n > 1; n >>= 1)
        depth += 2;
    intro_sort(array{size, compare}, static_cast<unsigned char*>(base), count, depth);
}

// Introsort over raw elements: three-way quicksort, insertion sort for short runs, heapsort as a guard.
#include "sort.h"

namespace {

// Runs this short are finished by insertion sort.
constexpr size_t SHORT_RUN = 12;

// Runs this long take their pivot from nine elements rather than three.
constexpr size_t NINTHER_FROM = 128;

// The elements as the algorithm sees them: compared and swapped by index.
// Both kinds make the same calls of compare in the same order, so an array
// ends in the same order whichever kind sorts it.

// Elements of any size, swapped byte by byte.
struct byte_elements {
    unsigned char* base;
    size_t size;
    compare_fn compare;

    int16_t compare_with(size_t i, size_t j) const
    {
        return compare(base + i * size, base + j * size);
    }

    void swap(size_t i, size_t j) const
    {
        unsigned char* x = base + i * size;
        unsigned char* y = base + j * size;
        for (size_t b = 0; b < size; ++b) {
            unsigned char t = x[b];
            x[b] = y[b];
            y[b] = t;
        }
    }

    byte_elements from(size_t i) const
    {
        return {base + i * size, size, compare};
    }
};

// Elements of pointer size, such as a table of pointers: each moves as one value.
struct pointer_elements {
    void** base;
    compare_fn compare;

    int16_t compare_with(size_t i, size_t j) const
    {
        return compare(base + i, base + j);
    }

    void swap(size_t i, size_t j) const
    {
        void* t = base[i];
        base[i] = base[j];
        base[j] = t;
    }

    pointer_elements from(size_t i) const
    {
        return {base + i, compare};
    }
};

template <class E> bool less(E e, size_t i, size_t j)
{
    return e.compare_with(i, j) < 0;
}

template <class E> void insertion_sort(E e, size_t n)
{
    for (size_t p = 1; p < n; ++p)
        for (size_t q = p; q > 0 && less(e, q, q - 1); --q)
            e.swap(q, q - 1);
}

template <class E> void sift_down(E e, size_t root, size_t n)
{
    for (;;) {
        size_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && less(e, child, child + 1))
            ++child;
        if (!less(e, root, child))
            return;
        e.swap(root, child);
        root = child;
    }
}

template <class E> void heap_sort(E e, size_t n)
{
    for (size_t i = n / 2; i-- > 0;)
        sift_down(e, i, n);
    for (size_t i = n; i-- > 1;) {
        e.swap(0, i);
        sift_down(e, 0, i);
    }
}

// Puts the median of elements x, y and z at x.
template <class E> void median_of_three(E e, size_t x, size_t y, size_t z)
{
    if (less(e, y, x))
        e.swap(y, x);
    if (less(e, z, y)) {
        e.swap(z, y);
        if (less(e, y, x))
            e.swap(y, x);
    }
    e.swap(x, y);
}

// Puts the pivot at the front: the median of the first, middle and last
// elements. In a long run each of the three is first made the median of three
// elements an eighth of the run apart; the better pivot saves more
// comparisons than it costs.
template <class E> void pivot_to_front(E e, size_t n)
{
    const size_t mid = n / 2;
    const size_t last = n - 1;
    if (n >= NINTHER_FROM) {
        const size_t step = n / 8;
        median_of_three(e, 0, step, 2 * step);
        median_of_three(e, mid - step, mid, mid + step);
        e.swap(mid, mid - step);
        median_of_three(e, last - 2 * step, last - step, last);
        e.swap(last, last - 2 * step);
    }
    median_of_three(e, 0, mid, last);
}

struct split {
    size_t lo;
    size_t hi;
};

// a when flag is 0, b when it is 1, chosen by arithmetic rather than by a branch.
constexpr size_t pick(size_t a, size_t b, size_t flag)
{
    return a + ((b - a) & (0 - flag));
}

// Three-way partition around the pivot, which stays at the front until the end.
// The elements before i lie in three runs: [1, lo) before the pivot, [lo, hi)
// equal to it, [hi, i) after it. Element i joins its run by at most two swaps
// whose partners are picked by arithmetic, so that the outcome of a comparison
// steers no branch: those outcomes are as good as random, and the processor
// would guess half of them wrong. A text repeats its common words many times:
// each group equal to a pivot is settled at once and takes no further part.
template <class E> split partition(E e, size_t n)
{
    size_t lo = 1;
    size_t hi = 1;
    for (size_t i = 1; i < n; ++i) {
        const int16_t order = e.compare_with(i, 0);
        const size_t before = order < 0;
        const size_t not_after = order <= 0;
        // Not after: element i changes places with the first after the pivot.
        e.swap(i, pick(i, hi, not_after));
        // Before: it moves on, past the equal run, to the end of the first run.
        e.swap(lo, pick(lo, hi, before));
        lo += before;
        hi += not_after;
    }
    e.swap(0, lo - 1);
    return {lo - 1, hi};
}

template <class E> void intro_sort(E e, size_t n, int depth)
{
    while (n > SHORT_RUN) {
        if (depth-- == 0) {
            heap_sort(e, n);
            return;
        }
        pivot_to_front(e, n);
        split s = partition(e, n);
        E right = e.from(s.hi);
        size_t right_n = n - s.hi;
        // Recurse into the smaller side so that the stack stays logarithmic.
        if (s.lo < right_n) {
            intro_sort(e, s.lo, depth);
            e = right;
            n = right_n;
        } else {
            intro_sort(right, right_n, depth);
            n = s.lo;
        }
    }
    insertion_sort(e, n);
}

} // namespace

void sort_array(void* base, size_t count, size_t size, compare_fn compare)
{
    if (count < 2 || size == 0)
        return;
    int depth = 0;
    for (size_t n = count; n > 1; n >>= 1)
        depth += 2;
    // A table of pointers is sorted as such when it is laid out as one.
    if (size == sizeof(void*) && reinterpret_cast<uintptr_t>(base) % alignof(void*) == 0)
        intro_sort(pointer_elements{static_cast<void**>(base), compare}, count, depth);
    else
        intro_sort(byte_elements{static_cast<unsigned char*>(base), size, compare}, count, depth);
}

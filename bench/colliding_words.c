/* Prints words made to share a slot of the word table's index under one seed: the worst input for a table whose seed is known.
 *
 *   cc -O2 -o colliding bench/colliding_words.c && ./colliding [COUNT [SEED [SHARING]]] > x.txt
 *
 * COUNT words (4,999 unless told) of eight lower-case letters for a table
 * whose first seed is SEED (0x9E3779B97F4A7C15 unless told, in any base
 * strtoull reads): SHARING different words (97 unless told, at most) that
 * all fall in one slot, so that the probe of the last passes SHARING - 1
 * taken slots, 96 at most, one short of those that make the table build its
 * index again under a new seed; then the last of them again and again, each
 * repeat a probe as long, which builds nothing again, since only a new word
 * does. The program takes its seeds from the system's random bytes, so these
 * words collide only in a variant whose first seed is SEED (t.seed = SEED | 1
 * in start_table). The hash and the longest probe are src/wordlist/table.cpp's:
 * change them there and here together.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define LONGEST_PROBE 96
#define INDEX_BITS 13
#define MOST 5000

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 4999;
    uint64_t seed = (argc > 2 ? strtoull(argv[2], NULL, 0) : 0x9E3779B97F4A7C15ull) | 1;
    int sharing = argc > 3 ? atoi(argv[3]) : LONGEST_PROBE + 1;
    uint64_t random = 1;
    static uint64_t seen[LONGEST_PROBE + 1];
    unsigned char word[8];
    long slot = -1;
    int made = 0;
    if (count < 0 || count > MOST || sharing < 1 || sharing > LONGEST_PROBE + 1)
        return 1;
    while (made < count && made < sharing) {
        uint64_t head = 0;
        int again = 0;
        for (int i = 0; i < 8; i++) {
            random = random * 6364136223846793005ull + 1;
            word[i] = (unsigned char)('a' + (random >> 33) % 26);
        }
        /* The word's eight letters as the table reads them, the first lowest. */
        for (int i = 7; i >= 0; i--)
            head = head << 8 | word[i];
        long s = (long)((head * seed) >> (64 - INDEX_BITS));
        if (slot < 0)
            slot = s;
        if (s != slot)
            continue;
        for (int i = 0; i < made; i++)
            again |= seen[i] == head;
        if (again)
            continue;
        seen[made++] = head;
        fwrite(word, 1, 8, stdout);
        fputs("\r\n", stdout);
    }
    /* The last word, the one whose probe is the longest, for the rest. */
    for (; made < count; made++) {
        fwrite(word, 1, 8, stdout);
        fputs("\r\n", stdout);
    }
    return 0;
}

/* Prints words made to share a slot of the word table's index: the worst input for it that we know how to build.
 *
 *   cc -O2 -o colliding bench/colliding_words.c && ./colliding [COUNT] > x.txt
 *
 * COUNT (4,999 unless told) distinct words of eight lower-case letters, in
 * stages of 98: the words of a stage all fall in one slot under the seed the
 * table would have then, the first seed at the first stage, so that a probe
 * of the last of them passes 96 taken slots and the table builds its index
 * again under the next seed. The hash, the seeds and the longest probe are
 * src/wordlist/table.cpp's, for a run whose seed starts at FIRST_SEED: the
 * program mixes its stack's address into that, so that these words collide
 * only in a variant whose seed is fixed. Change them there and here together.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define FIRST_SEED 0x9E3779B97F4A7C15ull
#define LONGEST_PROBE 96
#define INDEX_BITS 13
#define MOST 5000

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 4999;
    uint64_t seed = FIRST_SEED;
    uint64_t random = 1;
    static uint64_t seen[MOST];
    int made = 0;
    if (count < 0 || count > MOST)
        return 1;
    while (made < count) {
        long slot = -1;
        for (int stage = 0; stage < LONGEST_PROBE + 2 && made < count;) {
            unsigned char word[8];
            uint64_t head;
            int again = 0;
            for (int i = 0; i < 8; i++) {
                random = random * 6364136223846793005ull + 1;
                word[i] = (unsigned char)('a' + (random >> 33) % 26);
            }
            /* The word's first eight letters as the table reads them, the first lowest. */
            head = 0;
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
            stage++;
        }
        seed = (seed * 6364136223846793005ull + 1442695040888963407ull) | 1;
    }
    return 0;
}

/* Insert, look up and test membership in an open-addressing FNV-1a hash table. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Inserts numbered keys into a linear-probing table, sums their values through lookups, then
   counts how many even-numbered keys are present. Insertion and lookup share one probe, which
   yields either the key's slot or the empty slot where it belongs. The table owns a copy of each
   key, freed at the end. */
static volatile int size = 300000;

typedef struct { char* key; int value; } Slot;
typedef struct { Slot* slots; size_t mask, count; } Table;

static uint32_t fnv1a(const char* s) {
    uint32_t h = 2166136261u;
    for (; *s; s++) h = (h ^ (unsigned char)*s) * 16777619u;
    return h;
}

/* Ends only because the table keeps empty slots; the mask works as a modulus since the slot count
   is a power of two. */
static Slot* find_slot(Slot* slots, size_t mask, const char* key) {
    for (size_t i = fnv1a(key) & mask;; i = (i + 1) & mask)
        if (!slots[i].key || strcmp(slots[i].key, key) == 0) return &slots[i];
}

static void grow(Table* t) {
    size_t mask = t->mask * 2 + 1;
    Slot* slots = calloc(mask + 1, sizeof(Slot));
    /* Moves the key pointers without copying them, so only the old slot array is freed afterwards. */
    for (size_t i = 0; i <= t->mask; i++)
        if (t->slots[i].key) *find_slot(slots, mask, t->slots[i].key) = t->slots[i];
    free(t->slots);
    t->slots = slots;
    t->mask = mask;
}

static void put(Table* t, const char* key, int value) {
    /* Keeps the table at most half full: with 16 slots, the ninth key gives 18 > 16 and doubles it
       to 32. */
    if ((t->count + 1) * 2 > t->mask + 1) grow(t);
    Slot* s = find_slot(t->slots, t->mask, key);
    if (!s->key) {
        s->key = strdup(key);
        t->count++;
    }
    s->value = value;
}

static Slot* get(Table* t, const char* key) {
    Slot* s = find_slot(t->slots, t->mask, key);
    return s->key ? s : NULL;
}

int main(void) {
    int n = size;
    Table t = {calloc(16, sizeof(Slot)), 15, 0};
    char key[32];
    for (int i = 1; i <= n; i++) {
        snprintf(key, sizeof key, "k%d", i);
        put(&t, key, i);
    }
    long long s = 0;
    for (int i = 1; i <= n; i++) {
        snprintf(key, sizeof key, "k%d", i);
        s = s + get(&t, key)->value;
    }
    int hits = 0;
    for (int i = 1; i <= n; i++) {
        snprintf(key, sizeof key, "k%d", i * 2);
        if (get(&t, key)) hits++;
    }
    printf("%zu %lld %d\n", t.count, s, hits);
    for (size_t i = 0; i <= t.mask; i++) free(t.slots[i].key);
    free(t.slots);
    return 0;
}

/* Counted loop summing 1..N. */
#include <inttypes.h>
#include <stdio.h>

/* Adds in 64 bits: the sum for 10000000 is 50000005000000, beyond 32 bits. */
static volatile int size = 10000000;

int main(void) {
    int n = size;
    int64_t s = 0;
    for (int i = 1; i <= n; i++) s = s + i;
    printf("%" PRId64 "\n", s);
    return 0;
}

/* The counted loop with file-scope (global) variables. */
#include <inttypes.h>
#include <stdio.h>

static volatile int size = 10000000;
int64_t s;
int i, n;

int main(void) {
    n = size;
    s = 0;
    for (i = 1; i <= n; i++) s = s + i;
    printf("%" PRId64 "\n", s);
    return 0;
}

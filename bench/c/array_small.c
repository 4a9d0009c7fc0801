/* Many small arrays: a function makes and returns a pair, the caller reads it and drops it. */
#include <stdio.h>
#include <stdlib.h>

static volatile int size = 1000000;

static long long* pair(long long a, long long b) {
    long long* p = malloc(2 * sizeof *p);
    p[0] = a;
    p[1] = b;
    return p;
}

int main(void) {
    int n = size;
    long long s = 0;
    for (int i = 1; i <= n; i++) {
        long long* q = pair(i, 1);
        s = s + q[0] + q[1];
        free(q);
    }
    printf("%lld\n", s);
    return 0;
}

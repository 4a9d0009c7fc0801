/* Small function calls; noinline keeps them calls. */
#include <stdio.h>

/* Sums f4 over i from 1 to size, two nested calls per pass; f4(8, 3, 1, 1) is 8 * 3 + 1 - 1 = 24. */
static volatile int size = 2000000;

__attribute__((noinline)) static long long add2(long long x, long long y) { return x + y; }
__attribute__((noinline)) static long long f4(long long a, long long b, long long c, long long d) {
    return add2(a * b, c) - d;
}

int main(void) {
    int n = size;
    long long s = 0;
    for (int i = 1; i <= n; i++) s = s + f4(i, 3, i % 7, 1);
    printf("%lld\n", s);
    return 0;
}

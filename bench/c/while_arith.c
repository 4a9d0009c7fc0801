/* Integer and double arithmetic in a pre-tested loop. */
#include <math.h>
#include <stdio.h>

/* Carries i, j and x from pass to pass, so each step needs the one before. */
static volatile int size = 3000000;

int main(void) {
    int n = size, i = 0, j = 0, cnt = 0;
    double x = 0.0;
    while (i < n) {
        i = i + 1;
        j = (j + i * 3) % 1000;
        /* The gain averages 1.5, so x climbs towards about 1500, where losing a thousandth
           balances it. */
        x = x * 0.999 + (i % 7) * 0.5;
        if (x > 1500.0 && j < 500) cnt = cnt + 1;
    }
    printf("%d %d %lld\n", cnt, j, (long long)floor(x * 1000));
    return 0;
}

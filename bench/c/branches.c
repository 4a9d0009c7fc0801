/* Conditionals in a loop: an if / else if / else chain. */
#include <stdio.h>

static volatile int size = 3000000;

int main(void) {
    int n = size;
    long long a = 0, b = 0, c = 0;
    for (int i = 1; i <= n; i++) {
        int k = i % 7;
        if (k == 0) a = a + 1;
        else if (k < 3) b = b + k;
        else c = c + 1;
    }
    printf("%lld %lld %lld\n", a, b, c);
    return 0;
}

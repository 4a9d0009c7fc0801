/* Insertion sort of LCG numbers, then a weighted sum. */
#include <stdio.h>
#include <stdlib.h>

/* Fills an array from a fixed seed, sorts it ascending in place and prints both ends and a sum
   weighted by position, which depends on the order. */
static volatile int size = 5000;

int main(void) {
    int m = size;
    int* a = malloc(sizeof(int) * m);
    int x = 12345;
    for (int i = 0; i < m; i++) {
        /* x stays below 65537, so the product fits an int; the first value is 925949 % 65537 =
           8431. */
        x = (x * 75 + 74) % 65537;
        a[i] = x;
    }
    for (int i = 1; i < m; i++) {
        int v = a[i], j = i - 1;
        while (j >= 0) {
            if (a[j] <= v) break;
            a[j + 1] = a[j];
            j = j - 1;
        }
        a[j + 1] = v;
    }
    long long s = 0;
    for (int i = 0; i < m; i++) s = s + (long long)a[i] * (i + 1);
    printf("%d %d %lld\n", a[0], a[m - 1], s);
    free(a);
    return 0;
}

/* Filling and summing a two-dimensional array, row by row. */
#include <stdio.h>
#include <stdlib.h>

static volatile int size = 1500;

int main(void) {
    int m = size;
    int* a = malloc(sizeof(int) * m * m);
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++) a[i * m + j] = (i * j) % 100;
    long long s = 0;
    for (int i = 0; i < m; i++)
        for (int j = 0; j < m; j++) s = s + a[i * m + j];
    printf("%lld\n", s);
    free(a);
    return 0;
}

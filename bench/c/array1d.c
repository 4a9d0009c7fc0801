/* Filling and summing a one-dimensional array. */
#include <stdio.h>
#include <stdlib.h>

/* Fills a heap array with values from 0 to 999 and prints their sum; the volatile size keeps the
   count a run-time value. */
static volatile int size = 2000000;

int main(void) {
    int n = size;
    int* a = malloc(sizeof(int) * n);
    for (int i = 0; i < n; i++) a[i] = (i * 7) % 1000;
    long long s = 0;
    for (int i = 0; i < n; i++) s = s + a[i];
    printf("%lld\n", s);
    free(a);
    return 0;
}

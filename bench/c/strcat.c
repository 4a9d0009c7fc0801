/* Appending to one growing text (doubling buffer, amortised O(1)); strcat_small.c includes this. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef SIZE
#define SIZE 5000000
#endif

static volatile int size = SIZE;

int main(void) {
    int n = size;
    size_t len = 0, cap = 16;
    char* s = malloc(cap);
    for (int i = 1; i <= n; i++) {
        if (len + 3 + 1 > cap) {
            cap *= 2;
            s = realloc(s, cap);
            if (!s) return 1;
        }
        memcpy(s + len, "abc", 3);
        len += 3;
        s[len] = 0;
    }
    printf("%zu\n", strlen(s));
    free(s);
    return 0;
}

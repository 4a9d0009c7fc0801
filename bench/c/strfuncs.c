/* Substring, search, replace-all and upper-casing, every result freshly allocated. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Passes strings through a chain of helpers in each round. Every helper returns a malloc'd string
   that main owns and frees at the end of the round. */
static volatile int size = 500000;

static char* mid(const char* s, size_t start, size_t count) {  /* 1-based start */
    size_t len = strlen(s), from = start - 1;
    /* Clamping makes a start past the end give an empty string; a start of 0 wraps to the largest
       size_t and ends up here too. */
    if (from > len) from = len;
    if (count > len - from) count = len - from;
    char* r = malloc(count + 1);
    memcpy(r, s + from, count);
    r[count] = 0;
    return r;
}

static char* replace_all(const char* s, const char* what, const char* with) {
    size_t lw = strlen(what), lr = strlen(with), hits = 0;
    /* Counts matches without overlap, just as the copy loop below finds them, so the result is
       sized exactly. what must not be empty, since strstr would then match at the same place for
       ever. */
    for (const char* p = strstr(s, what); p; p = strstr(p + lw, what)) hits++;
    char* r = malloc(strlen(s) + hits * lr - hits * lw + 1);
    char* o = r;
    for (const char* p = s;;) {
        const char* q = strstr(p, what);
        if (!q) { strcpy(o, p); break; }
        memcpy(o, p, q - p); o += q - p;
        memcpy(o, with, lr); o += lr;
        p = q + lw;
    }
    return r;
}

static char* upper(const char* s) {
    size_t n = strlen(s);
    char* r = malloc(n + 1);
    /* Going up to n copies the terminating null as well; the cast keeps toupper's argument in its
       valid range. */
    for (size_t i = 0; i <= n; i++) r[i] = (char)toupper((unsigned char)s[i]);
    return r;
}

int main(void) {
    const char* base = "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! 0123456789-xyz";
    int n = size;
    long long total = 0;
    for (int i = 1; i <= n; i++) {
        int k = (i % 60) + 1;
        char* s = mid(base, k, 40);
        char* t = mid(s, 10, 3);
        /* t was cut from base, so strstr finds it; p is the 1-based position of its first
           occurrence, which may lie before the cut. */
        int p = (int)(strstr(base, t) - base) + 1;
        char* c = mid(s, 1, 1);
        char* r = replace_all(base, c, "##");
        char* u = upper(r);
        char* ch = mid(u, k, 1);
        total = total + p + (long long)strlen(u) + (unsigned char)ch[0];
        free(s); free(t); free(c); free(r); free(u); free(ch);
    }
    printf("%lld\n", total);
    return 0;
}

/* Hand-coded scanners for \w+@\w+\.com (search) and \d+ -> "#" (replace): the floor for any engine. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static volatile int size = 300;

static int is_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
static int is_digit(char c) { return c >= '0' && c <= '9'; }

/* Does \w+@\w+\.com match anywhere? Every '@' with a word character before it is a candidate. */
static int has_mail(const char* s) {
    for (const char* at = strchr(s, '@'); at; at = strchr(at + 1, '@')) {
        if (at == s || !is_word(at[-1])) continue;
        /* \w+ is greedy and backtracks: any run end followed by ".com" will do. */
        const char* p = at + 1;
        const char* end = p;
        while (is_word(*end)) end++;
        for (const char* q = p + 1; q <= end; q++)
            if (strncmp(q, ".com", 4) == 0) return 1;
    }
    return 0;
}

static char* replace_digits(const char* s) {
    char* r = malloc(strlen(s) + 1);
    char* o = r;
    while (*s) {
        if (is_digit(*s)) {
            while (is_digit(*s)) s++;
            *o++ = '#';
        } else {
            *o++ = *s++;
        }
    }
    *o = 0;
    return r;
}

int main(void) {
    int passes = size;
    static char lines[1000][64];
    for (int i = 0; i < 1000; i++) {
        char mail[32];
        if (i % 3 == 0) strcpy(mail, "nobody");
        else snprintf(mail, sizeof mail, "user%d@host%d.com", i % 97, i % 13);
        snprintf(lines[i], sizeof lines[i], "item %d <%s> qty=%d", i, mail, (i * 7) % 1000);
    }
    long long cnt = 0, total = 0;
    for (int r = 0; r < passes; r++) {
        for (int i = 0; i < 1000; i++) {
            if (has_mail(lines[i])) cnt++;
            char* t = replace_digits(lines[i]);
            total += (long long)strlen(t);
            free(t);
        }
    }
    printf("%lld %lld\n", cnt, total);
    return 0;
}

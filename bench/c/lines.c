/* A million lines of 41 characters written to a UTF-8 file, read back line by line, lengths summed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "temp_file.h"

#ifndef SIZE
#define SIZE 1000000
#endif

static volatile int size = SIZE;

int main(void) {
    int n = size;
    char path[512];
    temp_file_path(path, sizeof path, "lines");
    FILE* f = fopen(path, "wb");
    if (!f) return 1;
    for (int i = 1; i <= n; i++) fprintf(f, "%08d the quick brown fox jumps \xC3\xA9 over\n", i);
    fclose(f);
    f = fopen(path, "rb");
    if (!f) return 1;
    char line[256];
    long count = 0, total = 0;
    while (fgets(line, sizeof line, f)) {
        count++;
        for (const unsigned char* p = (const unsigned char*)line; *p && *p != '\n'; p++)
            total += (*p & 0xC0) != 0x80; /* characters, not bytes */
    }
    fclose(f);
    remove(path);
    printf("%ld %ld\n", count, total);
    return 0;
}

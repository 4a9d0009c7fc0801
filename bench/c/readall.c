/* A 50 MB UTF-8 file written in 1 MB pieces, then read whole at once. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "temp_file.h"

#ifndef SIZE
/* Writes copies of one piece prepared in memory, finds the file's length by seeking to its end,
   reads it with a single fread and counts its UTF-8 characters. The scratch file is removed
   afterwards. */
#define SIZE 50
#endif

static volatile int size = SIZE;

int main(void) {
    int n = size;
    char path[512];
    temp_file_path(path, sizeof path, "readall");
    static const char line[] = "00000001 the quick brown fox jumps \xC3\xA9 over\n";
    /* The terminating null is left out: a line is 43 bytes, a piece 1073538. */
    size_t lineLen = sizeof line - 1, pieceLen = lineLen * 24966;
    char* piece = malloc(pieceLen);
    for (size_t i = 0; i < 24966; i++) memcpy(piece + i * lineLen, line, lineLen);
    FILE* f = fopen(path, "wb");
    if (!f) return 1;
    for (int i = 0; i < n; i++) fwrite(piece, 1, pieceLen, f);
    fclose(f);
    f = fopen(path, "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long bytes = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* text = malloc((size_t)bytes);
    if (fread(text, 1, (size_t)bytes, f) != (size_t)bytes) return 1;
    fclose(f);
    long chars = 0;
    /* Bytes of the form 10xxxxxx continue a character, so a line counts 42, and 50 pieces
       52428600. */
    for (long i = 0; i < bytes; i++) chars += (text[i] & 0xC0) != 0x80;
    remove(path);
    printf("%ld\n", chars);
    free(text);
    free(piece);
    return 0;
}

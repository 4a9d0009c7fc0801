/* strcat at the size of the natural-form pair. */
#define SIZE 2000000
#include "strcat.c"

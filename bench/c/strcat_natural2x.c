/* strcat at the size of the natural-form pair. */
#define SIZE 4000000
#include "strcat.c"

/* strcat at the size used for peers whose append is quadratic. */
#define SIZE 50000
#include "strcat.c"

/* fib27 at the size that runs long enough to time. */
#define SIZE 32
#include "fib27.c"

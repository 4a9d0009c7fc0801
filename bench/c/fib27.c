/* Recursive Fibonacci (fib32.c includes this at another size). */
#include <stdio.h>

#ifndef SIZE
#define SIZE 27
#endif

static volatile int size = SIZE;

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

int main(void) {
    printf("%d\n", fib(size));
    return 0;
}

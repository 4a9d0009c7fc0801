/* The empty program: process start-up cost. */
int main(void) { return 0; }

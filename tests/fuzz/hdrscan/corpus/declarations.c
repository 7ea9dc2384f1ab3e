/* A macro used as an array size, beside variable and function declarations. */
#define N 4
int a;
extern int twice(int x);
static char buf[N];

#include "inc1.h"
#define COUNT 4
#define TWICE(x) \
    ((x) * \
     2)
#if 0
#define HIDDEN 1
#endif
// tables of the sound engine

int values[COUNT];
extern int twice(int x);
int twice(int x) { return TWICE(x); }
static const char *names[] = { "a", "b" }, *other;
#define LAST 1

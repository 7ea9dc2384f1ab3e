/* One each of variable, struct, array, prototype, typedef and initialised static array. */
int a;
struct S { int x; char *name; } s;
int values[ 4 ];
extern int twice(int x);
typedef unsigned short WORD;
static const WORD table[] = { 1, 2, 3 };

/* A variable, a prototype and a struct with an object, all accepted. */
int a;
extern int twice(int x);
struct S { int x; char *name; } s;

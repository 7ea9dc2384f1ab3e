/* Header included by main.c: one macro and a typedef of an unnamed struct. */
#define INC1 1
typedef struct { int a; } S1;

/* A #define directive sits inside a function-like macro's argument list. */
#define G(x,y) x y
int g = G(1,
#define Z 3
2);

#define M 7
/* c */
int m = M;

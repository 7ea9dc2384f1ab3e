/* Two variable declarations with a typedef between them. */
int a;
typedef int T;
int late;

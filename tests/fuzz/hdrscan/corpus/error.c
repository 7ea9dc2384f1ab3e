/* An #error directive placed between two variable declarations. */
int a;
#error stop here
int b;

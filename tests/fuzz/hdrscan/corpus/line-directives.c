/*
 * #line inside a skipped #if 0, then #line with a macro operand, before __LINE__.
 */
#if 0
#line 1000
#endif
#define LN 50
#line LN
int a = __LINE__;
#define X 1
int b = __LINE__;

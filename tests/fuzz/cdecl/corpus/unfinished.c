int a;
struct S { int x;

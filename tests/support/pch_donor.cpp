// The program that builds a precompiled header the test programs share (tests/CMakeLists.txt).
int main() { return 0; }

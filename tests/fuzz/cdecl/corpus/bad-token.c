/* A valid declaration, then one holding '@', which starts no C token. */
int a;
int @b;

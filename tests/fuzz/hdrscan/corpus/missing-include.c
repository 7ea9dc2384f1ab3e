/*
 * An #include of a quoted header, followed by one variable declaration.
 */
#include "nothere.h"
int b;

/*
 * Hands the arguments to kalvoren_main and returns its result as the exit status.
 */
#include "entry.h"

int main(int argc, char** argv) { return kalvoren_main(argc, argv); }

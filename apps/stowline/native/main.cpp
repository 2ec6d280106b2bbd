/*
 * Hands the process arguments to stowline's entry and returns its exit code.
 */
#include "lib.h"

int main(int argc, char** argv) { return stowline::program_entry(argc, argv); }

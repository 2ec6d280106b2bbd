#include "lib.h"

int main(int argc, char** argv) { return stowline::run(argc, argv); }

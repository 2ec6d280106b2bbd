#include "lib.h"

int main(int argc, char** argv) { return sigilbox::run(argc, argv); }

/*
 * The process entry point: hands its arguments to sigilbox::app_main.
 */
#include "lib.h"

int main(int argc, char** argv) { return sigilbox::app_main(argc, argv); }

/*
 * Hands the process arguments to run and exits with its result.
 */
#include "host.hpp"

int main(int argc, char** argv) { return velmora::run(argc, argv); }

/*
 * Hands the arguments to krClientMain and returns its exit status.
 */
#include "host/krclient.h"

int main(int argc, char** argv) { return krClientMain(argc, argv); }

#include "wrapcast/wrapcast_run.h"

int main(int argc, char** argv) { return wrapcast::run(argc, argv); }

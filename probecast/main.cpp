#include "probecast/probecast_run.h"

int main(int argc, char** argv) { return probecast::run(argc, argv); }

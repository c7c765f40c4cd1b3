#include "huecast/huecast_run.h"

int main(int argc, char** argv) { return huecast::run(argc, argv); }

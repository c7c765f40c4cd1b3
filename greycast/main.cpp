#include "greycast/greycast_run.h"

int main(int argc, char** argv) { return greycast::run(argc, argv); }

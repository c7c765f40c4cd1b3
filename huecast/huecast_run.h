#pragma once

namespace framecast::huecast {

// The whole program: reads the command line, converts, and returns the exit
// status.
int run(int argc, char** argv);

}  // namespace framecast::huecast

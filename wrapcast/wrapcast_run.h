#pragma once

namespace framecast::wrapcast {

// The whole program: reads the command line, re-wraps, and returns the exit
// status. Every run starts from a zeroed buffer.
int run(int argc, char** argv);

}  // namespace framecast::wrapcast

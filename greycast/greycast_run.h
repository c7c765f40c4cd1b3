#pragma once

namespace framecast::greycast {

// The whole program: reads the command line, converts, and returns the exit
// status. Every run starts from zeroed buffers.
int run(int argc, char** argv);

}  // namespace framecast::greycast

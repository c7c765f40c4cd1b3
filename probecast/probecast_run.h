#pragma once

namespace framecast::probecast {

// The whole program: reads the command line, reports on every file named,
// and returns the exit status: 1 for a usage error, a file that cannot be
// opened or read, or reports that cannot be written; otherwise 2 when some
// file needs attention; otherwise 0.
int run(int argc, char** argv);

}  // namespace framecast::probecast

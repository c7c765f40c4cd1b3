// What every program does first, before it reads its command line.
#pragma once

namespace framecast {

// Prepares the process for a run:
// - a write beyond the file-size limit fails with EFBIG instead of ending
//   the process with SIGXFSZ, so the run reports it and removes what it
//   left incomplete;
// - a standard descriptor (0, 1, 2) that is closed is opened on /dev/null,
//   so that no file the run opens takes its number and receives messages
//   meant for the standard streams;
// - the termination signals remove the files registered for cleanup;
// - on Windows, the standard streams are in binary mode, so that their bytes
//   are those of the other systems.
// False, after a line on the standard error stream that names `program`
// and the system's error (ended by `line_end`), when a closed standard
// descriptor cannot be filled or a handler cannot be installed; the program
// should then end at once.
bool prepare_process(const char* program, const char* line_end);

// Whether the standard output was closed when prepare_process found it: the
// null device then stands in, and an output "-" has nowhere to go.
bool standard_output_was_closed();

}  // namespace framecast

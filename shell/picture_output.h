// The shells' writing of a picture file other than the bitmap: encoded
// whole in memory, then written to the job's output.
#pragma once

#include "formats/picture_format.h"
#include "shell/frame_job.h"
#include "shell/paths.h"

namespace framecast {

// Encodes `picture` in `format` with `provenance` and writes it to the
// job's output. A picture that can't be encoded stops the run with
// "<output>: <text>" (status 1, see fail_output).
void write_picture_file(Job& job, const Picture& picture, PictureFormat format,
                        const Provenance& provenance);
void write_picture_file(Job& job, const Picture16& picture, PictureFormat format,
                        const Provenance& provenance);

// The command line that a picture file of the job records, a POSIX shell
// line that, run in the input's folder, makes the same picture:
// `program_and_options` (the program's name and every option that makes the
// picture, words that need no quoting), then the input by its name without
// folders and the output as named ("-" for the standard output; in the
// folder form the folder and the derived name, as the same frame's one-frame
// run names it); a derived output name is left to be derived again.
std::string recorded_command(const Job& job, const std::string& program_and_options);

// What a picture file of the job records: `software`, the input's name
// without its folders, the creation date of a valid MacBinary prefix, and
// the recorded command.
Provenance job_provenance(const Job& job, const char* software,
                          const std::string& program_and_options);

}  // namespace framecast

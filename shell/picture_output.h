// The shells' writing of a picture file other than the bitmap: encoded
// whole in memory, then written to the job's output.
#pragma once

#include <cstdint>
#include <string>

#include "formats/picture_format.h"
#include "shell/frame_job.h"
#include "shell/paths.h"

namespace framecast {

// Encodes `picture` in `format` with `provenance` and writes it to the
// job's output. A picture that can't be encoded stops the run with
// "<output>: <text>" (status 1, see fail_output).
void write_picture_file(Job& job, const Picture& picture, PictureFormat format,
                        const Provenance& provenance, const EncodeOptions& options = {});
void write_picture_file(Job& job, const Picture16& picture, PictureFormat format,
                        const Provenance& provenance, const EncodeOptions& options = {});

// Reads the value of --quality=Q: decimal digits only, 1 to 100.
bool parse_quality(const char* value, int16_t& quality);

// Settles the format once the command line is read: without --format, an
// output name ending ".jpg" or ".jpeg" (in any case) chooses JPEG. False
// (a usage error) for --quality with a format other than JPEG.
bool settle_format(const FileNames& names, const FormatChoice& choice, PictureFormat& format);

// The --help line of --quality, after the program's --format line.
std::string quality_option_help();

// What a picture file of the job records: `software`, the input's name
// without its folders, the creation date of a valid MacBinary prefix, and
// the command that `command_on(source)` gives for that name.
template <class CommandOn>
Provenance job_provenance(const Job& job, const char* software, CommandOn command_on) {
  Provenance provenance;
  provenance.software = software;
  provenance.source = base_name_of(job.input_name);
  provenance.created = prefix_creation_time(job);
  provenance.command = command_on(provenance.source);
  return provenance;
}

}  // namespace framecast

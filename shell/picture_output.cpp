#include "shell/picture_output.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/names.h"
#include "shell/file_io.h"
#include "shell/paths.h"

namespace framecast {

namespace {

template <class Sample>
void write_encoded(Job& job, const Raster<Sample>& picture, PictureFormat format,
                   const Provenance& provenance) {
  std::vector<uint8_t> bytes;
  const WriteStatus status = encode_picture(picture, format, provenance, bytes);
  if (!status.ok()) fail_output(job, write_status_text(status));
  write_output(job.output, bytes.data(), bytes.size());
}

}  // namespace

std::string recorded_command(const Job& job, const std::string& program_and_options) {
  std::string line = program_and_options;
  line += ' ';
  line += shell_word(base_name_of(job.input_name));
  if (job.output_named) {
    line += ' ';
    line += job.output_name == kStandardOutputName ? job.output_name : shell_word(job.output_name);
  }
  return line;
}

Provenance job_provenance(const Job& job, const char* software,
                          const std::string& program_and_options) {
  Provenance provenance;
  provenance.software = software;
  provenance.source = base_name_of(job.input_name);
  provenance.created = prefix_creation_time(job);
  provenance.command = recorded_command(job, program_and_options);
  return provenance;
}

void write_picture_file(Job& job, const Picture& picture, PictureFormat format,
                        const Provenance& provenance) {
  write_encoded(job, picture, format, provenance);
}

void write_picture_file(Job& job, const Picture16& picture, PictureFormat format,
                        const Provenance& provenance) {
  write_encoded(job, picture, format, provenance);
}

}  // namespace framecast

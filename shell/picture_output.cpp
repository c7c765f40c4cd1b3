#include "shell/picture_output.h"

#include <cstdint>
#include <string>
#include <vector>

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

std::optional<std::string> recorded_output(const Job& job) {
  if (!job.output_named) return std::nullopt;
  return job.output_name;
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

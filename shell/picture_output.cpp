#include "shell/picture_output.h"

#include <cstdint>

namespace framecast {

template <class Sample>
void write_picture_file(Job& job, const Raster<Sample>& picture, PictureFormat format,
                        const Provenance& provenance) {
  ByteBuffer bytes;
  const WriteStatus status = encode_picture(picture, format, provenance, bytes);
  if (!status.ok()) fail_output(job, write_status_text(status));
  write_output(job.output, bytes.data(), bytes.size());
}

template void write_picture_file(Job& job, const Picture& picture, PictureFormat format,
                                 const Provenance& provenance);
template void write_picture_file(Job& job, const Picture16& picture, PictureFormat format,
                                 const Provenance& provenance);

}  // namespace framecast

// Where the colour passes keep the 241 RGB row records between passes.
//
// The interpolation appends the records in image-row order; the levels and
// output passes each rewind and read them all back in that order. A record
// that can't be read whole stops the run with the read-back assertion
// ("fread( RGBbase, sizeof RGBbase, 1, rgbfp ) == 1", status 3). A record
// lost on the way in shows up then, so appending reports nothing.
#pragma once

#include <memory>

#include "huecast/rgb.h"

namespace framecast::huecast {

class RecordStore {
 public:
  virtual ~RecordStore() = default;
  virtual void append(const RgbRow& row) = 0;
  virtual void rewind() = 0;
  // The next record; valid until the next call.
  virtual const RgbRow& next_record() = 0;
};

// The records in memory, for conversions that need no work file.
class MemoryRecords final : public RecordStore {
 public:
  MemoryRecords();
  void append(const RgbRow& row) override;
  void rewind() override { next_ = 0; }
  const RgbRow& next_record() override;

 private:
  std::unique_ptr<RgbRow[]> rows_;
  int count_ = 0;
  int next_ = 0;
};

// Stops the run with the read-back assertion.
[[noreturn]] void fail_record_read();

}  // namespace framecast::huecast

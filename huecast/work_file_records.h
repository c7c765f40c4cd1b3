// The records kept in huecast's work file (see work_file.h), each as its
// 3072-byte record image (rgb.h).
#pragma once

#include "huecast/record_store.h"

namespace framecast::huecast {

class WorkFileRecords final : public RecordStore {
 public:
  explicit WorkFileRecords(int work_file) : work_file_(work_file) {}
  void append(const RgbRow& row) override;
  void rewind() override;
  const RgbRow& next_record() override;

 private:
  int work_file_;
  RgbRow row_;
  uint8_t record_[kRecordBytes] = {};
};

}  // namespace framecast::huecast

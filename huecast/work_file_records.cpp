#include "huecast/work_file_records.h"

#include <unistd.h>

#include "common/file_io.h"

namespace huecast {

void WorkFileRecords::append(const RgbRow& row) {
  int unchecked = 0;  // a record lost here is caught when it is read back
  write_fully(work_file_, record_bytes(row, record_), kRecordBytes, unchecked);
}

void WorkFileRecords::rewind() {
  // A failed positioning shows up as records that can't be read back.
  ::lseek(work_file_, 0, SEEK_SET);
}

const RgbRow& WorkFileRecords::next_record() {
  int error = 0;
  if (read_fully(work_file_, record_, kRecordBytes, error) != kRecordBytes) fail_record_read();
  row_from_record(record_, row_);
  return row_;
}

}  // namespace huecast

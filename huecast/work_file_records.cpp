#include "huecast/work_file_records.h"

#include "shell/file_io.h"
#include "shell/platform.h"

namespace framecast::huecast {

void WorkFileRecords::append(const RgbRow& row) {
  // A record lost here is caught when it is read back.
  int error_caught_at_read_back = 0;
  write_fully(work_file_, record_bytes(row, record_), kRecordBytes, error_caught_at_read_back);
}

void WorkFileRecords::rewind() {
  // A failed positioning shows up as records that can't be read back.
  platform::rewind_file(work_file_);
}

const RgbRow& WorkFileRecords::next_record() {
  // The read-back assertion's text is fixed: it shows no error number.
  int error_not_in_assertion_text = 0;
  if (read_fully(work_file_, record_, kRecordBytes, error_not_in_assertion_text) != kRecordBytes) {
    fail_record_read();
  }
  row_from_record(record_, row_);
  return row_;
}

}  // namespace framecast::huecast

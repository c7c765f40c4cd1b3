/*
 * Keeps row records in a fixed array of kImageRows, with separate counts for writing and reading.
 */
#include "huecast/record_store.h"

#include "core/check.h"
#include "huecast/texts.h"

namespace framecast::huecast {

void fail_record_read() {
  fail_check(kRecordReadBackExpression, kCheckSourceName, kRecordReadBackLine);
}

MemoryRecords::MemoryRecords() : rows_(std::make_unique<RgbRow[]>(kImageRows)) {}

void MemoryRecords::append(const RgbRow& row) {
  // A row beyond the array's end is dropped without notice.
  if (count_ < kImageRows) rows_[count_++] = row;
}

const RgbRow& MemoryRecords::next_record() {
  if (next_ >= count_) fail_record_read();
  return rows_[next_++];
}

}  // namespace framecast::huecast

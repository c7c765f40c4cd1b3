// Progress bars of the passes on the standard error stream: the 15-character
// label, 20 blanks and "]", a carriage return and the label again; then one
// star for every 12th record; then a line feed.
#pragma once

namespace framecast::huecast {

inline constexpr int kRecordsPerStar = 12;

void progress_begin(const char* label);
void progress_star();
void progress_end();

}  // namespace framecast::huecast

/*
 * Shows each pass as a bar on stderr: pass_begun draws the frame, step adds to it and pass_ended
 * closes it, in that order.
 */
#include "huecast/progress_bars.h"

#include <cstdio>

#include "huecast/texts.h"

namespace framecast::huecast {

namespace {

const char* label_of(Pass pass) {
  switch (pass) {
    case Pass::interpolating:
      return kProgressInterpolating;
    case Pass::determining:
      return kProgressDetermining;
    case Pass::writing:
      return kProgressWriting;
  }
  // A value matching no case still yields a string, which the %s conversions need.
  return kProgressWriting;
}

}  // namespace

void ProgressBars::pass_begun(Pass pass) {
  const char* label = label_of(pass);
  std::fprintf(stderr, kProgressBarStart, label, label);
  std::fflush(stderr);
}

void ProgressBars::step() {
  std::fputs(kProgressStep, stderr);
  std::fflush(stderr);
}

void ProgressBars::pass_ended() {
  std::fputs(kProgressEnd, stderr);
  std::fflush(stderr);
}

}  // namespace framecast::huecast

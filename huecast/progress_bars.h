// The progress bars of -v on the standard error stream: the pass's
// 15-character label, 20 blanks and "]", a carriage return and the label
// again; then one star a step; then a line feed.
#pragma once

#include "huecast/progress.h"

namespace framecast::huecast {

class ProgressBars final : public ProgressObserver {
 public:
  void pass_begun(Pass pass) override;
  void step() override;
  void pass_ended() override;
};

}  // namespace framecast::huecast

// What the passes tell of their progress: each pass begins, takes a step
// every 12th record, and ends. The program shows it (huecast's progress
// bars); the core only calls the observer it is given.
#pragma once

namespace framecast::huecast {

inline constexpr int kRecordsPerStep = 12;

enum class Pass { interpolating, determining, writing };

class ProgressObserver {
 public:
  virtual ~ProgressObserver() = default;
  virtual void pass_begun(Pass pass) = 0;
  virtual void step() = 0;
  virtual void pass_ended() = 0;
};

}  // namespace framecast::huecast

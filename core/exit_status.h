// Exit statuses of all programs of the suite.
#pragma once

namespace framecast {

enum ExitStatus : int {
  kExitSuccess = 0,    // the run completed
  kExitFailure = 1,    // usage error, a file that cannot be opened, read or written
  kExitAssertion = 3,  // an internal check failed ("Abnormal program termination")
};

}  // namespace framecast

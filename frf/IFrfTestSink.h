#pragma once
#include <string>

// Where the test's worker threads report: the FRF window, through queued
// calls into its own thread.
class IFrfTestSink {
 public:
  virtual ~IFrfTestSink() = default;
  // Upload progress: block index within the run (0..511) and run index.
  virtual void ReportProgress(int block, int run) = 0;
  // The test ended with a status (FrfStatus).
  virtual void ReportTestEnded(int status) = 0;
  // A message the test shows the user (range errors of the settings).
  virtual void ReportMessage(const std::string& text) = 0;
};

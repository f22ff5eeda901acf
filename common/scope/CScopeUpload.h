// The triggered-capture upload worker: waits until the drive reports the
// capture complete, reads the sample memory block by block, reads
// the trigger registers and decodes the image. Reports go through callbacks
// on the worker's thread; a window forwards them to itself by queued calls.
//
// One worker at a time: Start() first stops and joins the previous worker,
// and every upload decodes into buffers of its own that travel with its
// result, so an old upload can never write into a new capture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScopeDrive.h"
#include "ScopeTypes.h"

class CThread;

struct CaptureResult {
  uint64_t generation = 0;  // which Start() this upload belongs to
  int depth = 0;            // 0x3113
  int triggerPosition = 0;  // 0x3116
  int noDataMark = 0;       // 0x3117
  bool badCapture = false;  // trigger position or depth outside the channel length
  CaptureSetup setup;
  std::vector<uint8_t> image;  // the raw sample memory, page 0 then page 1
  SampleBuffers samples;
  // Leading samples that hold no data: d - v + 1 when 0 < v < d, else 0.
  int FirstSample() const { return (noDataMark != 0 && depth > noDataMark) ? depth - noDataMark + 1 : 0; }
};

class CScopeUpload {
 public:
  struct Callbacks {
    std::function<void(uint64_t generation, int running, int total)> progress;
    std::function<void(const CaptureResult&)> done;
    std::function<void(uint64_t generation)> commLost;
  };

  CScopeUpload(ScopeDrive drive, Callbacks callbacks);
  ~CScopeUpload();
  CScopeUpload(const CScopeUpload&) = delete;
  CScopeUpload& operator=(const CScopeUpload&) = delete;

  // Blocks per page for a sample-memory size: ScopePoints x 2 / 128.
  static int BlocksPerPage(int scopePoints) { return scopePoints > 0 ? scopePoints * 2 / 128 : 0; }
  // Pages uploaded for a capture mode: both pages, or, where the drive's
  // narrower modes fill one page, two for mode 10 and one for the others.
  static int PagesOfMode(int mode, bool byMode) { return !byMode || mode == kCaptureMode ? 2 : 1; }

  // When set (before Start()), a failed register access or block read is
  // reported with its message (the link's last error code in it) instead of
  // commLost, and a link lost while waiting for the capture ends the upload
  // without a report.
  void SetFailureReport(std::function<void(uint64_t generation, const std::string& message)> failed) {
    m_failed = std::move(failed);
  }
  // Uploads one page in the modes below 10 (before Start()).
  void SetPagesByMode(bool on) { m_pagesByMode = on; }
  // The repeated sampling's texts for a failed access: the page register's
  // write error with its code and "Writing to 0x3107 failed!", a block's
  // read error with its code, the trigger registers' read error with its
  // code (else the triggered capture's).
  void SetSeriesTexts(bool on) { m_seriesTexts = on; }
  // Stops any running upload, then starts a new one; returns its generation.
  uint64_t Start(const CaptureSetup& setup, int scopePoints);
  // Asks the worker to stop and waits for it; no report follows.
  void Stop();
  bool IsRunning() const;
  uint64_t Generation() const { return m_generation.load(); }

  // The upload itself on the calling thread (the worker's routine); returns
  // 1 after a complete upload. Exposed for the command-line tool.
  int Run(const CaptureSetup& setup, int scopePoints, uint64_t generation);

 private:
  bool Quit() const;

  ScopeDrive m_drive;
  Callbacks m_callbacks;
  std::function<void(uint64_t, const std::string&)> m_failed;
  bool m_pagesByMode = false;
  bool m_seriesTexts = false;
  std::unique_ptr<CThread> m_worker;
  std::atomic<uint64_t> m_generation{0};
};

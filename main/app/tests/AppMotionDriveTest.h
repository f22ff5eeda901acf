// The program on the shipped model's registers with the drive's motion
// sequence, and for the tuning screens its tuning sequence too; their
// watchdogs forgive a keep-alive that comes late on a busy machine. The
// windows' close writes end before the program and the drive go.
#pragma once

#include <memory>

#include "AppDriveTest.h"
#include "CDriveCommands.h"
#include "MotionSequence.h"
#include "RequestLogQuery.h"
#include "TuningSequence.h"

class AppMotionDriveTest : public AppDriveTest {
 protected:
  // The COM number the drive is on.
  virtual int Port() const = 0;
  // The sequences' options; the tuning sequence is installed when this
  // gives true.
  virtual bool Options(sim::MotionOptions& motionOptions, sim::TuningOptions& tuningOptions) {
    motionOptions.watchdogMs = 3000;
    (void)tuningOptions;
    return false;
  }

  void SetUp() override {
    AppDriveTest::SetUp();
    LoadShippedRegisters();
    sim::MotionOptions m;
    sim::TuningOptions t;
    const bool withTuning = Options(m, t);
    motion = sim::InstallMotionSequence(drive.Registers(), m);
    if (withTuning) tuning = sim::InstallTuningSequence(drive, t);
    StartConnected(Port());
  }
  void TearDown() override {
    drive.GetFaults().Clear();
    CDriveCommands::DrainReleased(8000);
    AppDriveTest::TearDown();
    tuning.reset();
    motion.reset();
  }

  std::shared_ptr<sim::MotionSequence> motion;
  std::unique_ptr<sim::TuningSequence> tuning;
};

#pragma once
// The benchmarks' line: the simulated drive on a pty with the JOG registers,
// pacing its replies to the baud rate the program set and answering as late
// as asked, and the program's master and drive access opened on it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "MotionSequence.h"
#include "SimDrivePort.h"

// Line time of one single-register request and its reply (8 + 8 bytes,
// 11 bits each), and of the request alone.
inline double TransactionMs(int baud) { return 16.0 * 11.0 * 1000.0 / baud; }
inline double RequestMs(int baud) { return 8.0 * 11.0 * 1000.0 / baud; }

struct PacedDriveLine {
  // The baud rate and the reply delay (ms) are the benchmark's first two arguments.
  PacedDriveLine(int port, benchmark::State& state)
      : PacedDriveLine(port, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) {
    if (!open) state.SkipWithError("port did not open");
  }
  PacedDriveLine(int port, int baud, int replyDelayMs) : port(port), baud(baud), replyDelayMs(replyDelayMs) {
    SetUpDrive(drive, replyDelayMs);
    open = simPort.Open(drive, &master, baud, port);
  }
  // The drive as this line has it: the JOG registers, replies paced to the
  // baud rate set on its pty and answered replyDelayMs late.
  static void SetUpDrive(sim::DriveSim& drive, int replyDelayMs) {
    sim::InstallMotionSequence(drive.Registers());
    drive.SetLinePacing(true);
    drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(replyDelayMs));
  }
  ~PacedDriveLine() { simPort.Close(&oper); }

  int port, baud, replyDelayMs;
  sim::DriveSim drive;
  SimDrivePort simPort;
  CModbusRTU2 master;
  CSimpleLinkContext link{&master};
  CModbusRTUOper oper{link};
  bool open = false;
};

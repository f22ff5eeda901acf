#pragma once
// The benchmarks' drive: a temporary data folder, the simulated drive on a
// pseudo-terminal paced to the line time of the program's baud rate, with
// the registers of the parameter database the settings object loads, and
// the settings object connected to it.
#include <memory>
#include <string>

#include "CSysParam.h"
#include "DriveSim.h"
#include "RiriDataFixture.h"
#include "SimRegisterLoader.h"
#include "common/ini/GbkText.h"

struct BenchDrive {
  explicit BenchDrive(int baud) {
    LoadSimRegistersFromDatabase(data.data + "Devices/ECAT_210.5.mdb", sim.Registers());
    const std::string path = sim.Start();
    sim.SetLinePacing(true);
    tw::WriteGbkTextFile(data.data + "config.ini", "[SerialPort]\r\nComNum=5\r\nDevice5=" + path + "\r\nComBaud=" +
                                                       std::to_string(baud) +
                                                       "\r\nModAddr=1\r\nProtocol=8-N-2\r\n[Database]\r\nDSN=ECAT_210.5.mdb\r\n");
    sys = std::make_unique<CSysParam>();
    connected = sys->LoadAll() && sys->ReadDeviceType();
  }
  ~BenchDrive() {
    sys.reset();
    sim.Stop();
  }

  TempRiriData data;
  sim::DriveSim sim;
  std::unique_ptr<CSysParam> sys;
  bool connected = false;
};

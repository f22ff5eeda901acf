// The simulated drive raises each fault of the shipped dictionary: as the
// current fault (register 0x303F, 32-bit) and as fault-history record 0
// (16-bit code in word 1). Both forms, read over the link, resolve.
#include <gtest/gtest.h>

#include <atomic>

#include "CErrorDictionary.h"
#include "SimDrivePort.h"

TEST(FaultsFromDrive, EveryShippedFaultResolvesFromTheDrivesRegisters) {
  CErrorDictionary dict;
  dict.LoadFaultDictionary(TW_SHIPPED_INNER_DATA);
  std::vector<CGlbError> faults;
  dict.GetDeviceFaults("DD3系列ECAT型", faults);
  ASSERT_GE(faults.size(), 30u);

  SimDriveLink line;
  ASSERT_TRUE(line.Open(57600, 377));
  sim::DriveSim& drive = line.drive;
  CModbusRTUOper& oper = line.oper;

  for (const CGlbError& expected : faults) {
    const std::string key = expected.GetCode();
    const uint32_t main = std::stoul(key.substr(0, 3), nullptr, 16);
    const uint32_t sub = std::stoul(key.substr(4, 1), nullptr, 16);
    drive.Registers().Set32(0x303F, (sub << 28) | main);
    const uint16_t code16 = static_cast<uint16_t>((main << 4) | sub);
    std::vector<uint8_t> record(44, 0);
    record[2] = static_cast<uint8_t>(code16 & 0xFF);  // words travel low byte first
    record[3] = static_cast<uint8_t>(code16 >> 8);
    drive.Registers().SetBlock(0xFF01, record);

    uint32_t current = 0;
    ASSERT_EQ(1, oper.ReadRegister32(0x303F, current, 0, 3)) << key;
    CGlbError fault;
    EXPECT_TRUE(dict.FindFault32(current, fault)) << key;
    EXPECT_EQ(fault.GetCode(), key);
    EXPECT_EQ(fault.GetSubName(), expected.GetSubName());

    uint8_t bytes[64] = {};
    int count = 0;
    ASSERT_EQ(1, ReadHoldingRegisters(bytes, count, &oper, 0xFF01, 22)) << key;
    ASSERT_EQ(count, 44);
    const uint16_t history = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    EXPECT_TRUE(dict.FindFault16(history, fault)) << key;
    EXPECT_EQ(fault.GetCode(), key);
  }
  // No fault: 0 gives a key the dictionary does not hold.
  drive.Registers().Set32(0x303F, 0);
  uint32_t none = 1;
  ASSERT_EQ(1, oper.ReadRegister32(0x303F, none, 0, 3));
  CGlbError fault;
  EXPECT_FALSE(dict.FindFault32(none, fault));
  EXPECT_EQ(fault.GetCode(), "000.0");

}

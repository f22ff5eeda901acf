#pragma once
#include <cstddef>
#include <cstdint>

class CInterfaceModbusRtu;

// Free operations on a drive-access object (a CModbusRTUOper); each holds its
// lock for the whole operation, with 10 tries and the 10 ms pause.

// Reads N registers; the data bytes are copied in wire order (each register
// high byte first), at most 2N of them; byteCount is the reply's data length.
int ReadHoldingRegisters(uint8_t* data, int& byteCount, CInterfaceModbusRtu* drive, uint16_t start, int count);
// Writes N words (N at most 127) with a 600 ms reply time-out; the words
// travel low byte first, as the drive's table blocks expect.
int WriteMultipleRegisters(const uint16_t* words, CInterfaceModbusRtu* drive, uint16_t start, int count);
// Writes L bytes unchanged to the data window 0xFFC0 (L even, at most 255).
int WriteDataBlock(const uint8_t* bytes, CInterfaceModbusRtu* drive, int length);
// 1 when the master, its agent and an open port exist.
int IsPortOpen(CInterfaceModbusRtu* drive);
// Closes the port; the listener and the splitting thread end.
void ClosePort(CInterfaceModbusRtu* drive);
// The master's last error after a failed request: 1-255 the drive's
// exception code, 0 no reply, 4096 onward a bad reply. 0 for an access
// object that is not a Modbus one.
int LastLinkError(CInterfaceModbusRtu* drive);

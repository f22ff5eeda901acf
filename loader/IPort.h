#pragma once
#include <cstdint>

// The byte channel the boot-loader commands and the YModem sender talk over.
class IPort {
public:
    virtual ~IPort() = default;
    virtual int Write(const uint8_t* data, int count) = 0;
    // Takes only what has arrived; never waits for more.
    virtual int Read(uint8_t* buffer, int maxCount) = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Open(int portNumber, int baudRate, int dataBits, int parity, int stopBits) { return true; }
    // Bytes waiting in the input queue; -1 when the queue cannot be queried.
    virtual int BytesWaiting() = 0;
    // Waits up to timeoutMs for input to arrive; true when some is waiting.
    virtual bool WaitForInput(int timeoutMs) = 0;
    // True once the line has hung up (the device went away) with nothing
    // left to read: no reply can come until the port is opened again.
    virtual bool HungUp() const { return false; }
};

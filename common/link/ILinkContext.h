#pragma once

class CModbusRTU2;
class CInterfaceModbusRtu;

// What the drive-access object needs of the settings object that owns it:
// the master in service, the station, the word order of 32-bit values, the
// linear-direct-drive choice, and the pole-identification check.
class ILinkContext {
 public:
  virtual ~ILinkContext() = default;
  virtual CModbusRTU2* GetMaster() = 0;
  virtual int GetModAddr() = 0;
  virtual int GetWordOrder() = 0;
  virtual int GetLinearDirectDrive() = 0;
  // The program's pole rule on drive (which drives need the identification,
  // register 0x3044), its reads alone; 1 when the caller must stop. The
  // question to the user is the window's, on its thread.
  virtual int CheckPoleIdentification(CInterfaceModbusRtu* drive) { return 0; }
};

// A plain context for programs and tests that own a master directly.
class CSimpleLinkContext : public ILinkContext {
 public:
  explicit CSimpleLinkContext(CModbusRTU2* master = nullptr) : m_pMaster(master) {}
  CModbusRTU2* GetMaster() override { return m_pMaster; }
  int GetModAddr() override { return m_nModAddr; }
  int GetWordOrder() override { return m_nWordOrder; }
  int GetLinearDirectDrive() override { return m_nLinear; }

  CModbusRTU2* m_pMaster;
  int m_nModAddr = 1;
  int m_nWordOrder = 0;
  int m_nLinear = 0;
};

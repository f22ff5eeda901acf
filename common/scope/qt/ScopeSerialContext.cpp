#include "ScopeSerialContext.h"

#include "CModbusStreamPort.h"
#include "CSysParam.h"
#include "DataFolder.h"
#include "ParamOperations.h"
#include "ThreadLocale.h"

ScopeWindowContext MakeSerialScopeContext(CSysParam& sys) {
  ScopeWindowContext c;
  auto port = std::make_shared<CModbusStreamPort>(sys.GetOper());
  c.drive = MakeSerialScopeDrive(sys.GetOper(), port.get());
  c.streamOwner = port;
  c.drive.connected = [&sys] { return sys.m_nConnected.load() != 0; };
  c.catalogue = sys.GetOscChannels();
  c.diDefs = sys.GetDiDefinitions();
  c.doDefs = sys.GetDoDefinitions();
  CInterfaceModbusRtu* access = sys.GetDriveAccess();
  c.diFunctionText = [&sys, access](const IOConfigParam& d) {
    CDBPARAMETER record;
    if (!sys.FindParameter(d.FuncName, record)) return std::string();
    return RefreshParamText(record, access, 10) ? record.ValueText : std::string();
  };
  c.doFunction = [&sys, access](const IOConfigParam& d, int& value, std::string& text) {
    CDBPARAMETER record;
    if (!sys.FindParameter(d.FuncName, record)) return false;
    double v = 0;
    if (!ReadParamValue(d.FuncName, access, v, 10)) return false;
    value = static_cast<int>(v);
    text = record.RawToDisplayText(value);
    return true;
  };
  c.findParameter = [&sys](const std::string& code, CDBPARAMETER& record) { return sys.FindParameter(code, record); };
  c.programFolder = tw::DataFolder();
  c.locale = tw::GetThreadLocale();
  return c;
}

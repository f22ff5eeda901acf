#include "CSysParam.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <atomic>

#include "CModbusRTU2.h"
#include "CNumberText.h"
#include "CPortTable.h"
#include "CThread.h"
#include "DataPrompts.h"
#include "IOConfigReader.h"
#include "IniHelpers.h"
#include "LinkOperations.h"
#include "PoleRule.h"
#include "ProtectedAccess.h"
#include "SerialSettingsRead.h"
#include "StoredNumberText.h"
#include "common/ini/ThreadLocale.h"
#include "common/ini/DataFolder.h"
#include "common/ini/IniProfile.h"

namespace {

std::atomic<CSysParam*> g_instance{nullptr};

// "0x"-prefixed hexadecimal or decimal, as colour values are written.
uint32_t ParseColour(const std::string& text) {
  int32_t v = 0;
  if (!storednum::StrToIntEx(text, &v)) return 0;
  return static_cast<uint32_t>(v);
}

}  // namespace

CSysParam::CSysParam() : m_pModbus(std::make_unique<CModbusRTU2>()), m_oper(*this) {
  CSysParam* expected = nullptr;
  g_instance.compare_exchange_strong(expected, this);
  ModAddr = 1;
  ReadBranding();
}

CSysParam::~CSysParam() {
  m_recordset.Close();
  m_db.Close();
  if (!m_strConfigPath.empty()) SaveSettings();
  {
    std::lock_guard<CDriveAccessLock> lock(m_oper.Lock());
    if (IsPortOpen(&m_oper)) ClosePort(&m_oper);
  }
  m_pModbus.reset();
  CSysParam* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
}

CSysParam* CSysParam::Instance() { return g_instance.load(); }

std::string CSysParam::GetExePath() { return tw::ProgramFolder(); }

void CSysParam::ReadBranding() {
  const std::string path = tw::DataFolder() + "setting.ini";
  m_branding.Language = ReadIniString(path, "Setting", "Language", "");
  m_branding.ShowOwner = tw::GetPrivateProfileInt("Setting", "ShowOwner", 1, path) == 1 ? 1 : 0;
  m_branding.SoftwareDescription = ReadIniString(path, "Setting", "SoftwareDescription", "");
  m_branding.Version = ReadIniString(path, "Setting", "Version", "");
  m_branding.FontSize = tw::GetPrivateProfileInt("Setting", "FontSize", 200, path);
  m_branding.FontColor = ParseColour(ReadIniString(path, "Setting", "FontColor", "0"));
  m_branding.BgColor = ParseColour(ReadIniString(path, "Setting", "BgColor", "0"));
  m_branding.SeriesName = ReadIniString(path, "Setting", "SeriesName", "");
}

const char* CSysParam::DatabaseSection() const {
  switch (tw::GetThreadLocale()) {
    case 2052: return "Database";
    case 1028: return "DatabaseT";
    case 1033: return "DatabaseE";
    default: return nullptr;
  }
}

void CSysParam::ReadDatabaseName() {
  if (const char* section = DatabaseSection()) m_strDSN = ReadIniString(m_strConfigPath, section, "DSN", "");
}

void CSysParam::ReadSerialSettings() {
  m_settingsWarnings.clear();
  const SerialSettings serial = ReadSerialSettingsFile(m_strConfigPath, m_settingsWarnings);
  ComNum = serial.port;
  ComBaud = serial.baud;
  ModAddr = static_cast<uint8_t>(serial.station);
  Protocol = serial.format;
  // Port aliases: DeviceN=/dev/... gives COM<N> that device.
  tw::CIniDocument doc;
  doc.Load(m_strConfigPath);
  for (const std::string& key : doc.KeyNames("SerialPort")) {
    if (key.size() <= 6 || !textutil::EqualsNoCase(key.substr(0, 6), "Device")) continue;
    std::string digits = key.substr(6);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string device = doc.GetString("SerialPort", key, "");
    int number = storednum::Atoi(digits);
    if (number > 0 && !device.empty() && device[0] == '/') CPortTable::SetAlias(number, device);
  }
}

void CSysParam::LoadSettings() {
  m_strDevicesFolder = tw::DataFolder() + "Devices/";
  m_strConfigPath = tw::DataFolder() + "config.ini";
  ReadDatabaseName();
  ReadSerialSettings();
  EnableReconnect = tw::GetPrivateProfileInt("Setting", "EnableReconnect", 1, m_strConfigPath);
  StartFactoryPermissions = tw::GetPrivateProfileInt("Setting", "StartFactoryPermissions", 0, m_strConfigPath);
  // The database password is a setting; the shipped config.ini holds that of
  // the delivered databases.
  m_strDatabasePassword = tw::GetPrivateProfileString("Database", "Password", "", m_strConfigPath);
}

int CSysParam::SaveSettings() {
  // One save of config.ini; one that fails leaves it as it was.
  std::vector<tw::ProfileEntry> entries = {{"SerialPort", "ComNum", numtext::Format("%d", ComNum)},
                                           {"SerialPort", "ComBaud", numtext::Format("%d", ComBaud)},
                                           {"SerialPort", "ModAddr", numtext::Format("%d", ModAddr)},
                                           {"SerialPort", "Protocol", Protocol}};
  if (const char* section = DatabaseSection()) entries.push_back({section, "DSN", m_strDSN});
  m_nSaveError = tw::WritePrivateProfileStrings(entries, m_strConfigPath);
  return m_nSaveError == 0 ? 1 : 0;
}

int CSysParam::LoadTables() {
  LoadSettings();
  m_nLoadConnect = -1;
  if (!OpenDatabase()) return -1;
  if (!LoadParameterTable() || !LoadGroupTable()) return 0;
  LoadOscChannelTable();
  LoadIoConfig();
  return 1;
}

int CSysParam::LoadAll() {
  const int loaded = LoadTables();
  if (loaded < 0) return 0;
  m_nLoadConnect = Connect();
  return loaded;
}

int CSysParam::LinkCheck() {
  int count = 0;
  uint8_t data[256];
  return m_oper.LinkCheck(count, data);
}

CSysParam::PortFound CSysParam::OpenWhereADriveAnswers(int number, int baud, int parity, int stopBits, int tries) {
  PortFound found = PortFound::kNoDrive;
  for (int i = 0; i < std::max(1, tries); ++i) {
    // Between two tries the port is closed and the line free: a stop
    // clicked meanwhile is told at once that no drive is connected. A
    // worker asked to quit tries no more.
    if (i > 0 && !CThread::Pause(CModbusRTUOper::kPauseMs)) break;
    found = AskPortOnce(number, baud, parity, stopBits);
    if (found != PortFound::kNoDrive || CThread::CurrentQuitRequested()) break;
  }
  return found;
}

CSysParam::PortFound CSysParam::AskPortOnce(int number, int baud, int parity, int stopBits) {
  // One hold of the lock, and the query asked past the send gate: a stop
  // waiting for the line must not have it between the opening and the
  // answer.
  std::lock_guard<CDriveAccessLock> lock(m_oper.Lock());
  if (!OpenComPort(number, m_pModbus.get(), baud, parity, stopBits)) return PortFound::kNotOpened;
  int count = 0;
  uint8_t data[256];
  if (ReadDeviceBlock(count, m_pModbus.get(), ModAddr, data)) return PortFound::kDrive;
  ClosePort(&m_oper);
  return PortFound::kNoDrive;
}

void CSysParam::ParseLineFormat(const std::string& protocol, int& parity, int& stopBits) {
  // "8-N-2": parity is the third character, stop bits the fifth; characters
  // that are missing take no parity and two stop bits.
  const char parityChar = protocol.size() > 2 ? protocol[2] : 'N';
  const char stopChar = protocol.size() > 4 ? protocol[4] : '2';
  parity = parityChar == 'E' ? 2 : parityChar == 'O' ? 1 : 0;
  stopBits = stopChar == '1' ? 0 : 2;
}

int CSysParam::Connect() {
  if (Protocol.empty()) return 0;
  int parity = 0, stopBits = 2;
  ParseLineFormat(Protocol, parity, stopBits);

  if (IsPortOpen(&m_oper)) return 0;

  bool opened;
  {
    std::lock_guard<CDriveAccessLock> lock(m_oper.Lock());
    opened = OpenComPort(ComNum, m_pModbus.get(), ComBaud, parity, stopBits) != 0;
  }
  int result = 0;
  if (opened) {
    m_oper.StopScopeStream();
    result = LinkCheck();
    m_linkCheckOwed = !result;
  } else {
    std::vector<std::string> ports;
    EnumSerialPorts(ports);
    bool found = false;
    for (const std::string& name : ports) {
      if (name.size() <= 3) continue;
      int number = storednum::Atoi(name.substr(3));
      if (number == ComNum) continue;
      // Nothing is written to a device on another port until it has
      // answered the device query as a drive.
      if (OpenWhereADriveAnswers(number, ComBaud, parity, stopBits) == PortFound::kDrive) {
        ComNum = number;
        found = true;
        break;
      }
    }
    if (!found) return 0;
    m_linkCheckOwed = false;
    result = 1;
  }
  if (result && StartFactoryPermissions)
    m_oper.WriteRegister16(kProtectedAccessRegister, kProtectedAccessUnlockValue, 10);
  return result;
}

int CSysParam::OpenDatabase() {
  std::string path = m_strDevicesFolder + m_strDSN;
  std::string connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
                           ";Jet OLEDB:Database Password=" + m_strDatabasePassword + ";";
  m_recordset.Close();
  try {
    return m_db.Open(connection) ? 1 : 0;
  } catch (const CADOException&) {
    return 0;
  }
}

int CSysParam::UpgradeParameterSchema() {
  CADORecordset rs(&m_db);
  // Only the column names matter here; no row is fetched.
  if (!rs.Open("select * from parameter limit 0", &m_db, 0)) return 0;
  bool hasRw = false, hasEffect = false;
  const long columns = rs.GetFieldCount();
  if (columns == 0) return 1;
  for (long i = 0; i < columns; ++i) {
    CADOFieldInfo info;
    if (!rs.GetFieldInfo(static_cast<int>(i), &info)) continue;
    if (textutil::EqualsNoCase(info.m_strName, "RW")) hasRw = true;
    if (textutil::EqualsNoCase(info.m_strName, "Effect")) hasEffect = true;
  }
  rs.Close();
  if (!hasRw) {
    if (!rs.Open("alter table parameter add RW INTEGER default 0", &m_db, 0)) return 0;
    rs.Open("update parameter set RW = 0", &m_db, 0);
  }
  if (!hasEffect) {
    if (!rs.Open("alter table parameter add Effect INTEGER default 0", &m_db, 0)) return 0;
    rs.Open("update parameter set Effect = 0", &m_db, 0);
  }
  return 1;
}

namespace {

// A code in upper case (codes compare without regard to case); most are
// already, and are taken as they are.
std::string FoldedCode(const std::string& code) {
  for (char c : code)
    if (c >= 'a' && c <= 'z') return textutil::ToUpper(code);
  return code;
}

}  // namespace

int CSysParam::LoadParameterTable() {
  if (!m_db.IsOpen()) return 0;
  if (!UpgradeParameterSchema()) return 0;

  std::vector<CDBPARAMETER> list;
  std::map<std::string, CDBPARAMETER> map;
  {
    CADORecordset temp(&m_db);
    m_recordset = temp;
  }
  if (!m_recordset.Open("select * from parameter where isshow  = true order by NUM asc", &m_db, 0)) {
    dataprompt::Show(nullptr, "table parameter open failed.");
    m_recordset.Close();
    return 0;
  }
  // Every option in one query, by code (codes compare without regard to
  // case, as the table declares them), in value order.
  std::unordered_map<std::string, std::vector<CSelectVal>> optionsByCode;
  {
    CADORecordset options(&m_db);
    if (options.Open("select NUM, VALUE, DESCRIPTION from selects order by NUM, VALUE", &m_db, 0)) {
      const int num = options.GetFieldIndex("NUM"), value = options.GetFieldIndex("VALUE"),
                description = options.GetFieldIndex("DESCRIPTION");
      std::string code, last;
      std::vector<CSelectVal>* into = nullptr;
      for (options.MoveFirst(); !options.IsEOF(); options.MoveNext()) {
        CSelectVal o;
        int v = -1;
        options.GetFieldValue(num, code);
        if (options.GetFieldValue(value, v)) o.value = v;
        options.GetFieldValue(description, o.text);
        // The rows of one code follow each other.
        if (!into || code != last) {
          into = &optionsByCode[FoldedCode(code)];
          last = code;
        }
        into->push_back(std::move(o));
      }
    }
  }
  // Columns by index, resolved once for the query.
  struct Column {
    const char* name;
    int index;
  };
  auto column = [&](const char* name) { return Column{name, m_recordset.GetFieldIndex(name)}; };
  const Column cNum = column("NUM"), cGroup = column("GroupNO"), cName = column("Name"), cAddress = column("Address"),
               cCur = column("CurValue"), cDefault = column("DefaultValue"), cUpperFlag = column("UpperLmtFlag"),
               cLowerFlag = column("LowerLmtFlag"), cMax = column("Max"), cMin = column("Min"), cUnit = column("Unit"),
               cSign = column("Sign"), cWidth = column("Width"), cInput = column("Input"), cRw = column("RW"),
               cEffect = column("Effect"), cMotor = column("IsMotorParam"), cLevel = column("ShowLevel"),
               cPassword = column("IsNeedFactoryPassword"), cShowType = column("ShowType"),
               cDecimals = column("DecimalPlaces");
  list.reserve(static_cast<size_t>(std::max(0L, m_recordset.GetRecordCount())));
  for (m_recordset.MoveFirst(); !m_recordset.IsEOF(); m_recordset.MoveNext()) {
    CDBPARAMETER p;
    double d = 0;
    auto readInt = [&](const Column& c, int32_t& field) {
      int v = 0;
      if (m_recordset.GetFieldValue(c.index, v)) field = v;
    };
    m_recordset.GetFieldValue(cNum.index, p.NUM);
    m_recordset.GetFieldValue(cGroup.index, p.GroupNO);
    m_recordset.GetFieldValue(cName.index, p.Name);
    readInt(cAddress, p.Address);
    if (m_recordset.GetFieldValue(cCur.index, d)) p.CurValue = static_cast<int64_t>(d);
    if (m_recordset.GetFieldValue(cDefault.index, d)) p.DefaultValue = static_cast<int64_t>(d);
    readInt(cUpperFlag, p.UpperLmtFlag);
    readInt(cLowerFlag, p.LowerLmtFlag);
    if (m_recordset.GetFieldValue(cMax.index, d)) {
      if (p.UpperLmtFlag == 1) p.UpperLmtParam = static_cast<int32_t>(d);
      else p.Max = static_cast<int64_t>(d);
    }
    if (m_recordset.GetFieldValue(cMin.index, d)) {
      if (p.LowerLmtFlag == 1) p.LowerLmtParam = static_cast<int32_t>(d);
      else p.Min = static_cast<int64_t>(d);
    }
    m_recordset.GetFieldValue(cUnit.index, p.Unit);
    readInt(cSign, p.Sign);
    readInt(cWidth, p.Width);
    readInt(cInput, p.Input);
    readInt(cRw, p.RW);
    readInt(cEffect, p.Effect);
    readInt(cMotor, p.IsMotorParam);
    readInt(cLevel, p.ShowLevel);
    readInt(cPassword, p.IsNeedFactoryPassword);
    readInt(cShowType, p.ShowType);
    readInt(cDecimals, p.DecimalPlaces);
    if (p.Input == 1) {
      auto found = optionsByCode.find(FoldedCode(p.NUM));
      if (found != optionsByCode.end()) {
        p.Options = std::move(found->second);
        // Codes spelt in two cases come in two runs (a table without the
        // case-blind order); the list is in value order all the same.
        auto byValue = [](const CSelectVal& a, const CSelectVal& b) { return a.value < b.value; };
        if (!std::is_sorted(p.Options.begin(), p.Options.end(), byValue))
          std::stable_sort(p.Options.begin(), p.Options.end(), byValue);
      }
    }
    list.push_back(p);
    // Rows come in code order: each goes in at the end of the map.
    map.emplace_hint(map.end(), p.NUM, std::move(p));
  }
  m_recordset.Close();

  // The code map holds this database's records only: codes of a model
  // loaded earlier must not resolve to its addresses any more.
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  m_paramList = std::move(list);
  m_paramMap = std::move(map);
  return 1;
}

int CSysParam::LoadGroupTable() {
  if (!m_db.IsOpen()) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
    m_groups.clear();
  }
  {
    CADORecordset temp(&m_db);
    m_recordset = temp;
  }
  if (!m_recordset.Open("select * from GROUPS order by GROUPNO", &m_db, 0)) {
    dataprompt::Show(nullptr, "Open table Groups failed");
    return 0;
  }
  std::vector<CGroupsVal> groups;
  for (m_recordset.MoveFirst(); !m_recordset.IsEOF(); m_recordset.MoveNext()) {
    CGroupsVal g;
    m_recordset.GetFieldValue("GroupNO", g.GroupNO);
    g.GroupNO = textutil::ToUpper(g.GroupNO);
    m_recordset.GetFieldValue("GroupName", g.GroupName);
    int level = 0;
    if (m_recordset.GetFieldValue("ShowLevel", level)) g.ShowLevel = level;
    groups.push_back(g);
  }
  m_recordset.Close();
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  m_groups = std::move(groups);
  return 1;
}

int CSysParam::LoadCustomTable() {
  if (!m_db.IsOpen()) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
    m_customs.clear();
  }
  {
    CADORecordset temp(&m_db);
    m_recordset = temp;
  }
  if (!m_recordset.Open("select * from CUSTOMS", &m_db, 0)) {
    dataprompt::Show(nullptr, "Open table CUSTOMS failed");
    return 0;
  }
  std::vector<std::string> customs;
  for (m_recordset.MoveFirst(); !m_recordset.IsEOF(); m_recordset.MoveNext()) {
    std::string code;
    m_recordset.GetFieldValue("NUM", code);
    customs.push_back(code);
  }
  m_recordset.Close();
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  m_customs = std::move(customs);
  return 1;
}

int CSysParam::LoadOscChannelTable() {
  if (!m_db.IsOpen()) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
    m_oscChannels.clear();
  }
  {
    CADORecordset temp(&m_db);
    m_recordset = temp;
  }
  if (!m_recordset.Open("select * from OSCChanel order by ChanelAddress", &m_db, 0)) {
    dataprompt::Show(nullptr, "Open table Osc failed");
    return 0;
  }
  std::vector<COscChanel> channels;
  for (m_recordset.MoveFirst(); !m_recordset.IsEOF(); m_recordset.MoveNext()) {
    COscChanel c;
    int v = 0;
    if (m_recordset.GetFieldValue("ChanelAddress", v)) c.ChanelAddress = v;
    m_recordset.GetFieldValue("ChanelName", c.ChanelName);
    c.ChanelName = textutil::Trim(c.ChanelName);
    if (m_recordset.GetFieldValue("Sign", v)) c.Sign = v;
    if (m_recordset.GetFieldValue("Precision", v)) c.Precision = v;
    m_recordset.GetFieldValue("Min", c.Min);
    m_recordset.GetFieldValue("Max", c.Max);
    m_recordset.GetFieldValue("Note", c.Note);
    channels.push_back(c);
  }
  m_recordset.Close();
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  m_oscChannels = std::move(channels);
  return 1;
}

void CSysParam::LoadIoConfig() {
  std::string path = tw::DataFolder() + "IOConfig/" + numtext::Format("%d.xml", m_nModelCode);
  std::vector<IOConfigParam> dis, dos;
  ReadDiDoDefinitions(path, dis, dos);
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  m_diDefs = std::move(dis);
  m_doDefs = std::move(dos);
}

int CSysParam::FindParameter(const std::string& code, CDBPARAMETER& out) {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  auto it = m_paramMap.find(code);
  if (it == m_paramMap.end()) return 0;
  out = it->second;
  return 1;
}

int CSysParam::FindListedParameter(const std::string& code, CDBPARAMETER& out) {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  for (const CDBPARAMETER& p : m_paramList)
    if (p.NUM == code) {
      out = p;
      return 1;
    }
  return 0;
}

void CSysParam::UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  fn(m_paramMap[code]);
}

std::string CSysParam::GetParamRangeText(const std::string& code) {
  CDBPARAMETER p;
  if (!FindParameter(code, p)) return std::string();
  return p.GetRangeText();
}

int CSysParam::CheckParamRange(const std::string& code, double value, std::string& message) {
  message.clear();
  CDBPARAMETER p;
  if (!FindParameter(code, p)) return 1;
  double min = p.RawToValue(p.Min), max = p.RawToValue(p.Max);
  // A text such as "nan" or "inf" is no value of any range.
  if (!std::isfinite(value) || value < min || value > max) {
    message = p.Name + "超出设定范围[" + p.FormatValue(min) + ", " + p.FormatValue(max) + "]";
    return 0;
  }
  return 1;
}

void CSysParam::ClearParameterMarks() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  for (auto& kv : m_paramMap) {
    kv.second.Selected = 0;
    kv.second.ValueValid = 0;
  }
}

int CSysParam::ReadDeviceType() {
  uint32_t v = 0;
  if (m_oper.ReadRegister16(0x0A05, v, 1)) m_nWordOrder = static_cast<int>(v);
  if (!m_oper.ReadRegister16(0x0100, v, 3)) {
    m_nConnected = 0;
    return 0;
  }
  m_nConnected = 1;
  m_nDeviceType = static_cast<int>(v);
  // A drive found on a port whose link check it left unanswered (it came
  // up after the connect, or the check's reply was lost) is asked it once
  // more: until a device query has been answered on a port, the link counts
  // its peer as a possible plain Modbus slave and keeps the line quiet
  // after the first query left unanswered, which would hold back the first
  // stop in a drive freeze.
  if (m_linkCheckOwed.exchange(false)) LinkCheck();
  return 1;
}

bool CSysParam::PoleIdentificationMissing(CInterfaceModbusRtu* drive) {
  if (drive == nullptr) drive = &m_oper;
  return polerule::Missing(polerule::SerialNeeds(),
                           [drive](uint16_t reg, uint32_t& v) { return drive->ReadRegister16(reg, v, 10) != 0; });
}

int CSysParam::CheckPoleIdentification(CInterfaceModbusRtu* drive) { return PoleIdentificationMissing(drive) ? 1 : 0; }

std::vector<CDBPARAMETER> CSysParam::GetParameterList() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  return m_paramList;
}
std::vector<CGroupsVal> CSysParam::GetGroups() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  return m_groups;
}
std::vector<std::string> CSysParam::GetCustoms() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  return m_customs;
}
std::vector<COscChanel> CSysParam::GetOscChannels() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  return m_oscChannels;
}
std::vector<IOConfigParam> CSysParam::GetDiDefinitions() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  return m_diDefs;
}
std::vector<IOConfigParam> CSysParam::GetDoDefinitions() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  return m_doDefs;
}
size_t CSysParam::GetCodeMapSize() {
  std::lock_guard<std::recursive_mutex> lock(m_catalogueLock);
  return m_paramMap.size();
}

bool CSysParam::FactoryPermissionReported() {
  uint32_t v = 0;
  return m_nConnected.load() && GetDriveAccess()->ReadRegister16(kProtectedAccessRegister, v, 1) && v == 1;
}

#include "EcatScope.h"

#include <cstdio>
#include <memory>

#include "CDBPARAMETER.h"
#include "CEcatScopeColumn.h"
#include "CEcatStationDrive.h"
#include "CGlobalModule.h"
#include "CNewScopeView.h"
#include "CProjectModule.h"
#include "DataFolder.h"
#include "EcatParamTarget.h"
#include "EcatSysParam.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"
#include "ThreadLocale.h"

namespace ecatscope {

std::string ScopeCommandText(int id) {
  switch (id) {
    case 1239: return GetLangString("IDS_NewScopeFrame_11");
    case 1240: return GetLangString("IDS_NewScopeFrame_12");
    case 1241: return GetLangString("IDS_NewScopeView_58");
    case 2000: return GetLangString("IDS_NewScopeFrame_1");
    case 2001: return GetLangString("IDS_NewScopeFrame_2");
    case 2002: return GetLangString("IDS_NewScopeFrame_3");
    case 2008: return GetLangString("IDS_NewScopeFrame_4");
    case 2003: return GetLangString("IDS_NewScopeFrame_5");
    case 2004: return GetLangString("IDS_NewScopeFrame_6");
    case 2005: return GetLangString("IDS_NewScopeFrame_7");
    case 2006: return GetLangString("IDS_NewScopeFrame_8");
    case 2040: return GetLangString("IDS_NewScopeFrame_9");
    case 2007: return GetLangString("IDS_NewScopeFrame_10");
    case 32825: return GetLangString("IDS_NewScopeFrame_15");
    case 32817: return "共振点识别";
    case 32843: return "自适应";
    case 32862: return "截屏";
    default: return {};
  }
}

std::vector<COscChanel> ValidateCatalogue(std::vector<COscChanel> rows) {
  bool hasNull = false;
  for (const COscChanel& r : rows)
    if (r.ChanelName == "NULL") hasNull = true;
  if (!hasNull) {
    COscChanel none;
    none.ChanelName = "NULL";
    rows.insert(rows.begin(), none);
  }
  return rows;
}

namespace {

std::vector<ScopeToolButton> Toolbar() {
  std::vector<ScopeToolButton> bar;
  auto add = [&](int id, bool checkable) {
    ScopeToolButton b;
    b.id = id;
    b.checkable = checkable;
    if (id != 0) b.statusTip = b.toolTip = b.text = ScopeCommandText(id);
    bar.push_back(b);
  };
  add(2000, false);
  add(2001, false);
  add(32862, false);
  add(0, false);
  add(2003, true);
  add(2004, true);
  add(2005, true);
  add(2006, false);
  add(32843, false);
  add(32817, true);
  add(0, false);
  add(2002, false);
  add(2008, false);
  // The repeated sampling and the folder of the continuous files are in the
  // toolbar's context menu.
  return bar;
}

}  // namespace

ScopeWindowContext SelectedSlaveScopeContext(ecat::CSysParam& sys) {
  // The window keeps addressing the slave selected when it was opened.
  auto station = std::make_shared<CEcatStationDrive>(sys, sys.m_nStation);
  ScopeWindowContext c;
  c.driveOwner = station;
  c.drive.access = station.get();
  c.drive.wordOrder = [&sys] { return sys.m_nWordOrder; };
  c.drive.connected = [&sys] { return sys.m_bConnected != 0; };
  c.drive.lastError = [&sys] {
    auto m = sys.GetMaster();
    return m ? m->GetLastError() : 0;
  };
  c.drive.stream = nullptr;  // no stream over EtherCAT
  c.drive.blockRead = false;  // nor a block read of the sample memory

  std::shared_ptr<ecat::CProjectModule> module = sys.GetSelectedModule();
  const ecat::CGlobalModule* dict = module ? module->GetDictionary() : nullptr;
  if (dict) {
    std::vector<COscChanel> rows;
    for (int i = 0; i < dict->m_OscChanels.GetCount(); ++i) {
      const ecat::CGlobalOscChanel* g = dict->m_OscChanels.GetAt(i);
      COscChanel r;
      r.ChanelAddress = g->m_nAddress;
      r.ChanelName = g->m_strName;
      r.Sign = g->m_bSign;
      r.Precision = g->m_nPrecision;
      r.Min = g->m_dMin;
      r.Max = g->m_dMax;
      r.Note = g->m_strNote;
      rows.push_back(r);
    }
    c.catalogue = ValidateCatalogue(rows);
  }
  // The model's parameters, for the option texts of the DI and DO functions.
  std::shared_ptr<ecat::CGlobalModule> keep = module ? module->m_pDictionary : nullptr;
  c.findParameter = [keep](const std::string& code, CDBPARAMETER& record) {
    const ecat::CGlobalVariable* v = keep ? ecat::FindGlobalVariable(code, keep.get()) : nullptr;
    if (!v) return false;
    record = ecat::EcatParamTarget::MakeRecord(*v);
    return true;
  };

  // Terminals DI1-7, HDI1-2 and DO1-5, labelled "DI%d:%s" with the function
  // the slave holds in 0x0300.. / 0x0314.. (the option texts of P0314 and
  // P0320); offline by the language's row texts.
  for (int n = 0; n < 9; ++n) {
    IOConfigParam d;
    d.Name = n < 7 ? "DI" + std::to_string(n + 1) : "HDI" + std::to_string(n - 6);
    d.FuncName = "P0314";
    d.ForceIndex = n;
    c.diDefs.push_back(d);
  }
  for (int k = 0; k < 5; ++k) {
    IOConfigParam d;
    d.Name = "DO" + std::to_string(k + 1);
    d.FuncName = "P0320";
    d.ForceIndex = k;
    c.doDefs.push_back(d);
  }
  auto label = [&sys, station, keep](bool di, int row) {
    const int number = di ? (row < 7 ? row + 1 : row - 6) : row + 1;
    if (!sys.m_bConnected)
      return FormatLangText(GetLangString(di ? "IDS_DISelecDlg_6" : "IDS_DOSelecDlg_6"), {row + 1});
    const ecat::CGlobalVariable* list = keep ? ecat::FindGlobalVariable(di ? "P0314" : "P0320", keep.get()) : nullptr;
    if (!list) return std::string();
    // A terminal whose function cannot be read keeps its name.
    const std::string terminal = std::string(di ? (row < 7 ? "DI" : "HDI") : "DO") + std::to_string(number) + ":";
    uint32_t value = 0;
    if (!station->ReadRegister16(uint16_t((di ? 0x0300 : 0x0314) + 2 * row), value, 10)) return terminal;
    return terminal + list->RawToDisplayText(int64_t(value & 0xFFFF));
  };
  c.diFunctionText = [label](const IOConfigParam& d) { return label(true, d.ForceIndex); };
  c.doFunction = [label](const IOConfigParam& d, int& value, std::string& text) {
    text = label(false, d.ForceIndex);
    value = d.ForceIndex;
    return true;
  };
  c.diRowColours = {Rgb(0, 255, 128), Rgb(0, 128, 255), Rgb(255, 128, 128), Rgb(255, 0, 128), Rgb(0, 64, 240),
                    Rgb(165, 42, 0),  Rgb(150, 45, 255), Rgb(255, 128, 0),  Rgb(64, 128, 128)};
  c.doRowColours = {Rgb(255, 128, 128), Rgb(0, 128, 255), Rgb(255, 0, 128), Rgb(0, 147, 0), Rgb(255, 0, 0)};

  c.programFolder = tw::DataFolder();
  c.locale = tw::GetThreadLocale();

  c.form.makeControls = [](CNewScopeView& view, CVScope* plot, int points) -> IScopeControls* {
    return new CEcatScopeColumn(view, view.Context(), plot, points);
  };
  c.form.programName = "Quillfen";
  c.form.fftColours = {Rgb(255, 0, 0),   Rgb(255, 255, 0), Rgb(255, 192, 203), Rgb(0, 255, 0),
                       Rgb(0, 0, 255),   Rgb(0, 255, 255), Rgb(255, 0, 255),   Rgb(255, 128, 0)};
  c.form.toolbar = Toolbar();
  c.form.timeAxisOnToolbar = false;
  c.form.uploadFailureMessages = true;
  c.form.samplesByMode = true;
  c.form.uploadPagesByMode = true;
  c.form.streamMinInterval = 60;
  // Wave files of version 1, without the DI/DO bit lines; no other version opens.
  c.form.waveFile = ScopeFileForm{1, true};
  return c;
}

}  // namespace ecatscope

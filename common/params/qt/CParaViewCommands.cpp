// The parameter editor's commands: ticks, reading and writing the ticked
// rows, the read-and-save buttons, recipes, the compare modes, the file
// comparison and the custom groups. Drive work goes on the form's queue or
// in the transfer dialogs; every message follows on the form's thread.
#include <QAction>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <ctime>

#include "CDlgParamCompare.h"
#include "CDlgParamCustom.h"
#include "CDlgParamDownload.h"
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "CInterfaceModbusRtu.h"
#include "CParaView.h"
#include "CParamTarget.h"
#include "CProgressCustomDlgStore.h"
#include "CPrompt.h"
#include "CSysParam.h"
#include "DriveServices.h"
#include "EmergencyStopReach.h"
#include "LanguageTexts.h"
#include "ParamLang.h"
#include "ParamTextFile.h"
#include "ParamWindowServices.h"
#include "ProtectedAccess.h"
#include "TranslateDialog.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

QMenu* CParaView::BuildContextMenu() {
  auto* menu = new QMenu(this);
  auto add = [this, menu](const QString& text, int id) {
    QAction* a = menu->addAction(text);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
  };
  const bool connected = m_sys.IsConnected();
  add(LangText(GetLangString("IDS_ParaView_18")), ID_SELECT_ALL);
  add(LangText(GetLangString("IDS_ParaView_19")), ID_UNSELECT_ALL);
  menu->addSeparator();
  add(LangText(GetLangString("IDS_ParaView_20")), ID_READ)->setEnabled(connected && !m_busy);
  add(LangText(GetLangString("IDS_ParaView_21")), ID_WRITE)->setEnabled(connected && !m_busy);
  menu->addSeparator();
  add(LangText(GetLangString("IDS_ParaView_22")), ID_OPEN_RECIPE);
  add(LangText(GetLangString("IDS_ParaView_23")), ID_SAVE_RECIPE)->setEnabled(!m_busy);
  menu->addSeparator();
  add(LangText(GetLangString("IDS_ParaView_95")), ID_SAVE_MODIFIED);
  menu->addSeparator();
  return menu;
}

void CParaView::Prompt(const QString& text, const QString& caption) {
  CPrompt::Instance()->Show(this, text, caption, CPrompt::kOk, CPrompt::kNoIcon);
}

void CParaView::SetTickAll(bool ticked) {
  m_display.SetTickAll(ticked);
  RepaintList();
}

void CParaView::ResetTicked() {
  m_display.ResetTickedToFactory();
  RepaintList();
}

// ---- transfers ------------------------------------------------------------------

void CParaView::WithFactoryAccess(const std::vector<CDBPARAMETER>& records, std::function<void(int permission)> next) {
  if (!HasFactoryPasswordParameter(records)) {
    next(1);
    return;
  }
  // Whether the drive already grants the access may be a drive read: on
  // the queue. The password is asked here; the unlock goes on the queue.
  auto reported = std::make_shared<bool>(false);
  RunDrive([sys = &m_sys, reported, ask = ParamWindowServices::Instance().factoryPermissionReported] {
             *reported = ask && ask(*sys);
           },
           [this, reported, next = std::move(next)] {
             if (*reported) {
               next(1);
               return;
             }
             // The password box has a loop of its own: the editor may go meanwhile.
             QPointer<CParaView> self(this);
             const bool granted = ParamWindowServices::Instance().factoryPassword(this);
             if (!self) return;
             if (!granted) {
               next(0);
               return;
             }
             RunDrive(
                 [sys = &m_sys] {
                   if (CInterfaceModbusRtu* drive = sys->GetDriveAccess())
                     drive->WriteRegister16(kProtectedAccessRegister, kProtectedAccessUnlockValue, 10);
                 },
                 [next] { next(1); });
           });
}

void CParaView::RunRead(const std::vector<CDBPARAMETER>& records, int storeMode,
                        std::function<void(const paramtransfer::Result&)> then) {
  SetBusy(true);
  WithFactoryAccess(records, [this, records, storeMode, then = std::move(then)](int permission) {
    auto* dlg = new CDlgParamDownload(m_sys, this);
    dlg->m_records = records;
    dlg->m_nFactoryPermission = permission;
    dlg->m_nStoreMode = storeMode;
    RunTransfer(dlg, false, then);
  });
}

void CParaView::RunTransfer(CParamTransferDlg* dlg, bool write, std::function<void(const paramtransfer::Result&)> then) {
  connect(dlg, &CParamTransferDlg::Ended, this, [this, dlg, write, then = std::move(then)] {
    const paramtransfer::Result result = dlg->GetResult();
    RepaintList();
    SetBusy(false);
    if (result.stopped) TellNotDone(result, write);
    if (then) then(result);
  });
  dlg->Begin();
}

void CParaView::TellNotDone(const paramtransfer::Result& result, bool write) {
  // The failures (the parameter the stop cut short among them), then what
  // the stop left out.
  std::vector<std::string> codes = result.failedCodes;
  codes.insert(codes.end(), result.notDone.begin(), result.notDone.end());
  if (codes.empty()) return;
  const QString head = write ? QStringLiteral("参数写入已停止，以下参数未写入：") : QStringLiteral("参数读取已停止，以下参数未读取：");
  Prompt(head + QString(" (%1)\n").arg(codes.size()) + Q(paramfile::BoundedList(codes)));
}

void CParaView::ReadTicked() {
  if (m_busy) return;
  if (m_display.RowCount() == 0) {
    Prompt(LangText(GetLangString("IDS_ParaView_51")), LangText(GetLangString("IDS_ParaView_52")));
    return;
  }
  RunRead(m_display.TickedRecords(), paramtransfer::kStoreSetValue, {});
}

void CParaView::WriteTicked() {
  if (m_busy) return;
  if (m_display.RowCount() == 0) {
    Prompt(LangText(GetLangString("IDS_ParaView_37")), LangText(GetLangString("IDS_ParaView_38")));
    return;
  }
  std::vector<CDBPARAMETER> writes, notWritten;
  bool stopOnly = false, motor = false;
  for (const CDBPARAMETER& p : m_display.TickedRecords()) {
    if (p.RW == 1) stopOnly = true;
    if (p.IsMotorParam) motor = true;
    if (p.RW == 2) continue;
    // A row without a set value shows "--": nothing the user confirmed, so
    // it is not written with whatever the catalogue happens to hold.
    if (!p.ValueValid) notWritten.push_back(p);
    else writes.push_back(p);
  }
  if (!stopOnly) {
    ConfirmAndWrite(writes, notWritten, motor);
    return;
  }
  // Stop-only parameters: the servo state is read on the queue first.
  SetBusy(true);
  auto state = std::make_shared<int>(0);
  RunDrive([sys = &m_sys, state] { *state = GetDriveState(sys->GetDriveAccess(), 10); },
           [this, state, writes, notWritten, motor] {
             SetBusy(false);
             if (*state == kDriveEnabled) {
               Prompt(QStringLiteral("下载参数中包含停机设定参数，当前设备处于使能状态，请先进行断使能操作！"));
               return;
             }
             ConfirmAndWrite(writes, notWritten, motor);
           });
}

void CParaView::ConfirmAndWrite(const std::vector<CDBPARAMETER>& checked, const std::vector<CDBPARAMETER>& notWritten,
                                bool motor) {
  SetBusy(true);
  WithFactoryAccess(checked, [this, checked, notWritten, motor](int permission) {
    std::vector<CDBPARAMETER> writes;
    for (const CDBPARAMETER& p : checked)
      if (permission != 0 || !p.IsNeedFactoryPassword) writes.push_back(p);
    QPointer<CParaView> self(this);
    CDlgParamUploadList confirm(this);
    confirm.m_records = writes;
    confirm.m_notWritten = notWritten;
    const bool confirmed = estopreach::Exec(confirm) == QDialog::Accepted;
    if (!self) return;
    if (!confirmed) {
      SetBusy(false);
      return;
    }
    auto* upload = new CDlgParamUpload(m_sys, this);
    upload->m_records = writes;
    RunTransfer(upload, true, [this, motor](const paramtransfer::Result&) {
      if (motor && !m_sys.LinearDirectDrive() && !m_sys.DirectDriveRotary()) AskMotorStore();
    });
  });
}

void CParaView::AskMotorStore() {
  QPointer<CParaView> self(this);
  const int answer =
      CPrompt::Instance()->Show(this, QStringLiteral("电机参数需写入EEPROM后生效.\n点击‘是’写入EEPROM，否则点击‘否’"),
                                QString(), CPrompt::kYesNo, CPrompt::kQuestion);
  if (!self || answer != CPrompt::kIdYes) return;
  // The drive commands stay disabled until the store is over.
  SetBusy(true);
  StoreMotorParameters(
      this, m_sys.GetDriveAccess(),
      [this](std::function<void(const Context&)> work, std::function<void()> then) {
        RunDrive(std::move(work), std::move(then));
      },
      [this](bool) { SetBusy(false); }, true,
      m_sys.SlaveMotorStore() ? MotorStoreForm::EtherCAT() : MotorStoreForm::Serial());
}

void CParaView::ReadAndSave(bool tickedOnly) {
  if (m_busy) return;
  std::vector<CDBPARAMETER> records;
  for (const CDBPARAMETER& listed : m_sys.GetParameterList()) {
    CDBPARAMETER p;
    if (!m_sys.FindParameter(listed.NUM, p) || p.ShowLevel > m_display.AccessLevel()) continue;
    if (tickedOnly && !p.Selected) continue;
    records.push_back(p);
  }
  RunRead(records, paramtransfer::kStoreSetValue, [this, records](const paramtransfer::Result& result) {
    if (m_sys.SavesOnlyCompleteReads() && !result.Complete()) {
      // A failed or stopped read leaves values the drive never gave.
      Prompt(LangText(GetLangString("IDS_ParaView_98")));
      return;
    }
    const std::vector<std::string>& read = result.succeeded;
    // Only what the drive has just given is saved.
    std::vector<CDBPARAMETER> saved;
    for (const CDBPARAMETER& p : records)
      if (std::find(read.begin(), read.end(), p.NUM) != read.end()) saved.push_back(p);
    SaveDriveParams(saved, this);
  });
}

void CParaView::ReadCurrentValues(std::function<void()> then) {
  std::vector<CDBPARAMETER> records;
  for (const CDBPARAMETER& listed : m_sys.GetParameterList()) {
    CDBPARAMETER p;
    if (m_sys.FindParameter(listed.NUM, p) && p.ShowLevel <= m_display.AccessLevel()) records.push_back(p);
  }
  RunRead(records, paramtransfer::kStoreCurrentText, [then = std::move(then)](const paramtransfer::Result&) { then(); });
}

// ---- files ------------------------------------------------------------------------

QString CParaView::AskSavePath(const std::string& defaultName, QWidget* owner) {
  return ParamWindowServices::Instance().saveFile(owner, Q(m_sys.DialogFolder()), Q(defaultName),
                                                  LangText(GetLangString("IDS_ParaView_68")),
                                                  LangText(GetLangString("IDS_ParaView_69")));
}

bool CParaView::WriteFile(const std::string& path, const std::vector<std::string>& header,
                          const std::vector<CDBPARAMETER>& records) {
  std::vector<CDBPARAMETER> lines;
  for (const CDBPARAMETER& r : records) {
    CDBPARAMETER p = r;
    CDBPARAMETER current;
    if (m_sys.FindParameter(r.NUM, current)) p.CurValue = current.CurValue;
    lines.push_back(p);
  }
  // A failed write leaves a former file of the name as it was.
  if (!paramfile::WriteFileText(path, paramfile::BuildFileText(m_sys.DatabaseName(), header, lines, m_sys.LeavesUnlockOutOfFiles()))) {
    Prompt(FillStrings(LangText(GetLangString("IDS_ParaView_73")), {QString::fromStdString(path)}));
    return false;
  }
  Prompt(LangText(GetLangString("IDS_ParaView_72")));
  return true;
}

void CParaView::SaveWithDriveHeader(const QString& path, const std::vector<CDBPARAMETER>& records) {
  struct Header {
    std::vector<std::string> lines;
    std::string why;
    bool ok = false;
  };
  auto header = std::make_shared<Header>();
  SetBusy(true);
  RunDrive(
      [sys = &m_sys, header] {
        header->ok = paramfile::DriveHeaderLines(sys->GetDriveAccess(), sys->GetWordOrder(), header->lines, &header->why);
      },
      [this, path, records, header] {
        SetBusy(false);
        // The values are saved whatever the drive gave; a version it did not
        // give is written as 0, and said.
        if (WriteFile(path.toStdString(), header->lines, records) && !header->ok)
          Prompt(Q(paramfile::HeaderReadFailedText(header->why)));
      });
}

void CParaView::SaveRecipe() {
  if (m_busy) return;
  // Ticked rows with a set value; a row showing "--" has nothing to save.
  std::vector<CDBPARAMETER> records;
  for (const CDBPARAMETER& p : m_display.TickedRecords())
    if (p.ValueValid) records.push_back(p);
  // Saved as the drive's parameters are: the same name, head and message.
  SaveDriveParams(records, this);
}

void CParaView::SaveModifiedParams() {
  std::vector<CDBPARAMETER> records;
  for (const CDBPARAMETER& listed : m_sys.GetParameterList()) {
    CDBPARAMETER p;
    if (m_sys.FindParameter(listed.NUM, p) && p.ValueValid && p.CurValue != p.DefaultValue && p.RW != 2)
      records.push_back(p);
  }
  if (records.empty()) {
    Prompt(QStringLiteral("没有参数被修改的参数！"));
    return;
  }
  const QString path =
      AskSavePath(paramfile::DefaultFileName(LocalNow(), paramfile::DatabasePartFirstEight(m_sys.DatabaseName())), this);
  if (path.isEmpty()) return;
  m_sys.DialogFolder() = paramfile::FolderOf(path.toStdString());
  WriteFile(path.toStdString(), paramfile::ReservedHeaderLines(), records);
}

void CParaView::SaveDriveParams(const std::vector<CDBPARAMETER>& records, QWidget* owner) {
  if (records.empty()) {
    Prompt(LangText(GetLangString("IDS_ParaView_70")));
    return;
  }
  QPointer<CParaView> self(this);
  const QString path = AskSavePath(
      paramfile::DefaultFileName(LocalNow(), paramfile::DatabasePartWithoutExtension(m_sys.DatabaseName())), owner);
  if (!self || path.isEmpty()) return;
  m_sys.DialogFolder() = paramfile::FolderOf(path.toStdString());
  SaveWithDriveHeader(path, records);
}

void CParaView::OpenRecipe() {
  const QString path = ParamWindowServices::Instance().openFile(this, Q(m_sys.DialogFolder()),
                                                                LangText(GetLangString("IDS_ParaView_63")),
                                                                LangText(GetLangString("IDS_ParaView_64")));
  if (path.isEmpty()) return;
  m_sys.DialogFolder() = paramfile::FolderOf(path.toStdString());
  const paramfile::LoadResult r = paramfile::LoadRecipe(m_sys, path.toStdString());
  if (r.opened) emit RecipeOpened(path);
  RepaintList();
  if (!r.opened) {
    // The reader's reason names the file (a folder, another encoding, a cut
    // header, a code given twice).
    const QString text =
        r.error == paramfile::ReadError::kTooLarge ? LangText(GetLangString("IDS_ParaView_97")).replace("%s", path)
        : r.why.empty() ? LangText(GetLangString("IDS_BackAndRestoryChildDlg_3")).replace("%s", path)
                        : QString::fromStdString(r.why);
    CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kError);
    return;
  }
  if (r.rejected.empty()) return;
  // The count and the first lines: a wrong file of any size gives a box that fits the screen.
  const QString text = LangText(GetLangString("IDS_ParaView_96")) + QString(" (%1)\n").arg(r.rejected.size()) +
                       Q(paramfile::BoundedList(r.rejected));
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kWarning);
}

// ---- comparison and groups --------------------------------------------------------

void CParaView::OnCompareMode(int item) {
  if (item == ID_SET_VS_CURRENT || item == ID_CURRENT_VS_FACTORY) {
    if (!m_sys.IsConnected()) {
      Prompt(QStringLiteral("设备离线，无法进行比较"));
      return;
    }
    if (m_busy) return;
    ReadCurrentValues([this, item] { ApplyCompareMode(item); });
    return;
  }
  ApplyCompareMode(item);
}

void CParaView::ApplyCompareMode(int item) {
  int mode = CParaDisplay::kCompareNone;
  if (item == ID_SET_VS_CURRENT) mode = CParaDisplay::kSetVsCurrent;
  else if (item == ID_CURRENT_VS_FACTORY) mode = CParaDisplay::kCurrentVsFactory;
  else if (item == ID_SET_VS_FACTORY) mode = CParaDisplay::kSetVsFactory;
  m_display.SetCompareMode(mode);
  for (QAction* a : m_compareMenu->actions()) a->setChecked(mode != CParaDisplay::kCompareNone && a->data().toInt() == item);
  const bool on = mode != CParaDisplay::kCompareNone;
  m_compare->setText(on ? QStringLiteral("取消比较") : QStringLiteral("比较"));
  QPalette pal = m_compare->palette();
  pal.setColor(QPalette::Button, palette().color(on ? QPalette::HighlightedText : QPalette::Window));
  m_compare->setPalette(pal);
  ShowTreeSelection();
}

void CParaView::OnCompareFiles() {
  CDlgParamCompare dlg(m_sys, this);
  estopreach::Exec(dlg);
}

void CParaView::OnCustomGroups() {
  // The custom group lives in the serial program's parameter database.
  auto* serial = m_sys.HasCustomGroups() ? dynamic_cast<CSysParam*>(&m_sys) : nullptr;
  if (serial == nullptr) return;
  {
    CDlgParamCustom dlg(*serial, this);
    connect(&dlg, &CDlgParamCustom::CustomGroupChanged, this, [this] { ShowCustomGroup(); });
    estopreach::Exec(dlg);
  }
}

void CParaView::OnPrevGroup() { StepHistory(true); }

void CParaView::OnNextGroup() { StepHistory(false); }

void CParaView::StepHistory(bool back) {
  std::string key;
  if (back ? m_display.HistoryBack(key) : m_display.HistoryForward(key)) {
    auto it = key.empty() ? m_groupItems.end() : m_groupItems.find(key);
    QTreeWidgetItem* item = key.empty() ? m_root : (it != m_groupItems.end() ? it->second : nullptr);
    if (item) SelectTreeItem(item, false);
  }
  ShowTreeSelection();
}

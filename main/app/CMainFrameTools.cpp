// The main frame's tool windows: the modeless dialogs its commands open
// (motion, tuning, identification, motor set-up, precision, frequency response).
#include "CMainFrame.h"

#include <QMdiSubWindow>
#include <QMetaObject>

#include "AppCommands.h"
#include "CControlServices.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CModbusRTU2.h"
#include "CMotorParamDlg.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CPositionJog.h"
#include "CPrecisionManageDlg.h"
#include "CProgressCustomDlgStore.h"
#include "CSpeedJogDlg.h"
#include "CSysParam.h"
#include "CTuneDlg.h"
#include "CZeroDlg.h"
#include "DataPrompts.h"
#include "EmergencyStopReach.h"
#include "LanguageTexts.h"
#include "MotionDrive.h"
#include "ParamOperations.h"
#include "ProtectedAccess.h"
#include "DriveServices.h"
#include "SerialDriveLink.h"
#include "SerialMotorContext.h"
#include "TuneResult.h"
#include "WindowPlacement.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

void CMainFrame::ShowNotAvailable(const QString& name) {
  Message(QString::fromStdString(GetLangString("IDS_MainFrm_90")) + " " + name);
}

void CMainFrame::OpenModeless(int id, const QString& name, const std::function<QDialog*()>& make) {
  QPointer<QDialog>& slot = m_modeless[id];
  if (slot && !slot->isVisible()) {
    delete slot.data();
    slot = nullptr;
  }
  if (!slot && make) {
    slot = make();
    slot->setAttribute(Qt::WA_DeleteOnClose);
  }
  if (!slot) {
    // No dialog of this kind is part of the program yet.
    ShowNotAvailable(name);
    return;
  }
  placement::ShowCentred(slot, this);
}

GantryContext CMainFrame::GantryContextOf() {
  GantryContext c;
  c.master = m_sys.GetDriveAccess();
  c.catalogue = &m_sys;
  c.connected = [this] { return m_sys.m_nConnected.load() != 0; };
  c.wordOrder = [this] { return m_sys.GetWordOrder(); };
  c.unlockValue = kProtectedAccessUnlockValue;
  c.faults = &m_faults;
  c.masterMotion = MotionContext();
  c.masterMotion.setPositionJogActive = nullptr;  // the gantry JOG keeps no program-wide flag
  c.openMotorDialog = [this] { QMetaObject::invokeMethod(this, [this] { OnMotorSetup(); }, Qt::QueuedConnection); };
  c.showHelp = [](const std::string& code) {
    const CControlServices& services = CControlServices::Instance();
    services.NavigateHelp(services.GetHelpPageUrl(code));
  };
  return c;
}

MotionTarget CMainFrame::MotionContext() {
  MotionTarget t;
  CInterfaceModbusRtu* drive = m_sys.GetDriveAccess();
  t.drive = drive;
  t.wordOrder = [this] { return m_sys.GetWordOrder(); };
  t.connected = [this] { return m_sys.m_nConnected.load() != 0; };
  t.linear = m_sys.m_nLinearDirectDrive != 0;
  t.rotaryDirect = m_sys.m_nDirectDriveRotary != 0;
  t.readParam = [drive](const std::string& code, double& v) { return ReadParamValue(code, drive, v, 10) != 0; };
  t.writeParam = [drive](const std::string& code, double v) { return WriteParamValue(code, drive, v) != 0; };
  t.paramOptions = [this](const std::string& code) {
    std::vector<std::pair<int, std::string>> out;
    CDBPARAMETER p;
    if (m_sys.FindParameter(code, p))
      for (const CSelectVal& o : p.Options) out.push_back({o.value, o.text});
    return out;
  };
  // The pole rule's reads run on the window's queue; the window asks.
  t.poleUnidentified = [this, drive] { return m_sys.PoleIdentificationMissing(drive); };
  t.openPoleIdentification = [this] { OnPoleIdentify(); };
  t.setPositionJogActive = [](bool on) { g_bPositionJogActive = on ? 1 : 0; };
  t.unlockValue = kProtectedAccessUnlockValue;
  return t;
}

// One precision window per axis kind; the kind comes from the device's
// choices (linear, else rotary direct drive, else ball screw).
void CMainFrame::OnPrecisionCompensation() {
  const precision::AxisKind kind = m_sys.m_nLinearDirectDrive != 0   ? precision::AxisKind::Linear
                                   : m_sys.m_nDirectDriveRotary != 0 ? precision::AxisKind::Rotary
                                                                     : precision::AxisKind::BallScrew;
  OpenModeless(cmd::kPrecision * 10 + static_cast<int>(kind), U("精度补偿"), [this, kind] {
    CInterfaceModbusRtu* drive = m_sys.GetDriveAccess();
    PrecisionTarget t;
    t.ownedDrive = std::make_shared<precision::SerialDriveLink>(
        drive, [this] { return m_sys.m_nConnected.load() != 0; }, [this] { return m_sys.GetWordOrder(); });
    t.drive = t.ownedDrive.get();
    t.kind = kind;
    // The checks before the servo goes on read on the window's queue.
    t.servoState = [drive] { return GetDriveState(drive, 10); };
    t.poleUnidentified = [this, drive] { return m_sys.PoleIdentificationMissing(drive); };
    t.openPoleIdentification = [this] { OnPoleIdentify(); };
    t.openHomingSettings = [this](QWidget* owner) {
      CZeroDlg dlg(MotionContext(), MotionForm::kSerial, owner, true);
      estopreach::Exec(dlg);
    };
    t.unlockValue = kProtectedAccessUnlockValue;
    return new CPrecisionManageDlg(t, this);
  });
}

void CMainFrame::OnMultiTask() {
  OpenModeless(cmd::kPresetTasks, U("预设位置任务"),
               [this] { return new CMultiMotionTaskSettingDlg(MotionContext(), MotionForm::kSerial, this); });
}

void CMainFrame::OnZero() {
  OpenModeless(cmd::kHoming, U("回零"), [this] { return new CZeroDlg(MotionContext(), MotionForm::kSerial, this); });
}
void CMainFrame::OnSpeedJog() {
  OpenModeless(cmd::kSpeedJog, U("速度JOG"),
               [this] { return new CSpeedJogDlg(MotionContext(), MotionForm::kSerial, this); });
}
void CMainFrame::OnPositionJog() {
  OpenModeless(cmd::kPositionJog, U("位置JOG"), [this] {
    auto* dlg = new CPositionJog(MotionContext(), MotionForm::kSerial, this);
    dlg->resize(std::min(width(), 1000), std::min(height(), 660));
    return dlg;
  });
}

TuneWindowContext CMainFrame::TuneContext() {
  TuneWindowContext c;
  c.drive = tuning::MakeSerialTuneDrive(m_sys.GetDriveAccess(), &m_sys);
  c.drive.polledState = [this] { return m_nDriveStateCopy.load(); };
  c.drive.currentFault = [this] { return m_strCurrentFaultKey; };
  c.tuneIniPath = TuneResultTable::DefaultPath();
  c.openPositionJog = [this] { OnPositionJog(); };
  c.drive.jogActive = [] { return g_bPositionJogActive != 0; };
  c.drive.setJogActive = [](bool on) { g_bPositionJogActive = on ? 1 : 0; };
  return c;
}

// The tuning windows: made on the first command (again after their window
// was closed), then shown and centred.
void CMainFrame::OnTune() {
  OpenModeless(cmd::kTune, U("调谐"), [this] { return new CTuneDlg(TuneContext(), this); });
}

void CMainFrame::OnInertiaIdentify() {
  OpenModeless(cmd::kInertia, U("惯量辨识"), [this] { return new CInertiaIdentifyDlg(TuneContext(), this); });
}

IdentifyWindowContext CMainFrame::IdentifyContext() {
  IdentifyWindowContext c;
  c.drive = TuneContext().drive;
  CInterfaceModbusRtu* drive = m_sys.GetDriveAccess();
  // The store's drive work goes on the main frame's command queue.
  c.rotary.storeMotorParameters = [this, drive](void* owner, std::function<void()> end) {
    StoreMotorParameters(
        static_cast<QWidget*>(owner), drive,
        [this](std::function<void(const Context&)> work, std::function<void()> then) {
          RunDrive(std::move(work), std::move(then));
        },
        [end = std::move(end)](bool) {
          if (end) end();
        });
  };
  return c;
}

void CMainFrame::OnPoleIdentify() {
  // The dialog kind follows the direct-drive choice at the moment of the call.
  const bool direct = m_sys.m_nLinearDirectDrive || m_sys.m_nDirectDriveRotary;
  if (direct) {
    OpenModeless(-cmd::kPoleIdentify, U("磁极辨识"), [this] { return new CDDLAllIndentifyDlg(IdentifyContext(), this); });
    return;
  }
  // The rotary window only hides when closed: a run goes on and the same
  // window comes back.
  if (!m_rotaryPole) {
    m_rotaryPole = new CDDRIdentifyDlg(IdentifyContext(), this);
    m_rotaryPole->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  placement::ShowCentred(m_rotaryPole, this);
}

// The motor parameter dialog of the connected motor kind, modal.
void CMainFrame::OnMotorSetup() {
  const MotorWindowContext context = motorqt::SerialMotorContext(m_sys);
  if (context.form.kind == MotorDialogKind::kLinear) {
    CMotorLineDlg dlg(context, this);
    estopreach::Exec(dlg);
  } else {
    CMtDlg dlg(context, this);
    estopreach::Exec(dlg);
  }
}

void CMainFrame::OnFrequencyResponse() {
  CModbusRTU2* master = m_sys.GetMaster();
  bool streaming;
  {
    std::lock_guard<std::mutex> lock(master->ReceiverLock());
    streaming = master->GetStreamReceiverLocked() != nullptr;
  }
  if (streaming) {
    Message(U("示波器连续采样过程中，无法进行频域分析。"));
    return;
  }
  QWidget* window = m_chartWrapper.Create(m_sys.GetDriveAccess(), this, [this] { OnPoleIdentify(); });
  placement::ShowCentred(window, this);
}


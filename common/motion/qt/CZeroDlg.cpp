#include "CZeroDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <memory>
#include <optional>

#include "CDriveAccessLock.h"
#include "CHomingPicture.h"
#include "DriveServices.h"
#include "MotionDrive.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CZeroDlg::CZeroDlg(const MotionTarget& target, MotionForm form, QWidget* parent, bool paramOnly)
    : CMotionDialog(target, form, parent),
      m_bParamOnly(paramOnly),
      m_homingForm(HomingFormFor(form)),
      m_selector(m_homingForm.table) {
  setWindowTitle(U("回零"));
  BuildLayout();
}

CZeroDlg::CZeroDlg(const MotionTarget& target, const HomingForm& homingForm, QWidget* parent)
    : CMotionDialog(target, MotionForm::kSerial, parent),
      m_bParamOnly(true),
      m_homingForm(homingForm),
      m_selector(m_homingForm.table) {
  setWindowTitle(U("回零"));
  BuildLayout();
}

CZeroDlg::~CZeroDlg() {
  if (!m_closed && m_homingForm.writeOnClose)
    PostStop([target = m_target, form = m_homingForm] { homing::Close(target, form); });
}

void CZeroDlg::BuildLayout() {
  auto* top = new QVBoxLayout(this);
  auto* modes = new QGroupBox(U("回零方式"), this);
  auto* mg = new QGridLayout(modes);
  const char* labels[] = {"原点回归方式", "开始方向", "遇限位轨迹", "回原完成位置", "模式"};
  const int ids[] = {IDC_ORIGIN, IDC_DIRECTION, IDC_LIMIT, IDC_FINISH, IDC_METHOD};
  for (int i = 0; i < 5; ++i) {
    mg->addWidget(new QLabel(U(labels[i]), modes), i, 0);
    m_lists[i] = Add(ids[i], new QComboBox(modes));
    m_lists[i]->setMinimumWidth(300);
    mg->addWidget(m_lists[i], i, 1);
    if (i < 4)
      connect(m_lists[i], &QComboBox::activated, this, [this, i](int index) { OnPropertyChanged(i, index); });
  }
  connect(m_lists[4], &QComboBox::activated, this, &CZeroDlg::OnModeNumberChanged);
  m_picture = Add(IDC_PICTURE, new CHomingPicture(modes));
  mg->addWidget(m_picture, 0, 2, 5, 1);
  top->addWidget(modes);

  auto* values = new QGroupBox(U("回零参数"), this);
  auto* vg = new QGridLayout(values);
  const QString speed = m_target.linear ? "mm/s" : "rpm", acc = m_target.linear ? "mm/s*s" : "rpm/s";
  struct Row {
    const char* label;
    int id;
    int unitId;
    QString unit;
    QString range;
  } rows[] = {
      {"回零加减速度", IDC_ACCELERATION, IDC_ACC_UNIT, acc, "[0, 65535]"},
      {"回零高速度", IDC_HIGH, IDC_SPEED_UNIT, speed, "[0, 3000]"},
      {"回零低速度", IDC_LOW, IDC_LOW_UNIT, speed, "[0, 1000]"},
      {"原点偏置", IDC_OFFSET, 0, U("[指令单位]"), U(m_homingForm.offsetRange)},
      {"原点查找时间", IDC_TIMEOUT, 0, "[s]", "[0.00, 655.35]"},
  };
  int r = 0;
  for (const Row& row : rows) {
    vg->addWidget(new QLabel(U(row.label), values), r, 0);
    vg->addWidget(Add(row.id, new QLineEdit(values)), r, 1);
    auto* unit = new QLabel(row.unit, values);
    if (row.unitId) Add(row.unitId, unit);
    vg->addWidget(unit, r, 2);
    vg->addWidget(new QLabel(row.range, values), r, 3);
    ++r;
  }
  if (m_homingForm.offsetType) {
    vg->addWidget(new QLabel(U("原点偏置类型"), values), r, 0);
    vg->addWidget(Add(IDC_OFFSET_TYPE, new QComboBox(values)), r, 1);
  }
  top->addWidget(values);

  auto* buttons = new QHBoxLayout;
  m_busy = Add(IDC_BUSY, new QProgressBar(this));
  m_busy->setRange(0, 0);
  m_busy->setMaximumWidth(120);
  m_busy->hide();
  buttons->addWidget(m_busy);
  buttons->addStretch();
  auto* servo = Add(IDC_SERVO, new QPushButton(U("使能ON"), this));
  auto* start = Add(IDC_HOMING, new QPushButton(U("开始回零"), this));
  auto* write = Add(IDC_WRITE, new QPushButton(U("写入"), this));
  for (QPushButton* b : {servo, start, write}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(110);
    buttons->addWidget(b);
  }
  top->addLayout(buttons);
  connect(servo, &QPushButton::clicked, this, &CZeroDlg::OnServo);
  connect(start, &QPushButton::clicked, this, &CZeroDlg::OnHoming);
  connect(write, &QPushButton::clicked, this, &CZeroDlg::OnWrite);
  ShowServo(false);
  start->setEnabled(false);
}

void CZeroDlg::OnInitDialog() {
  if (auto* types = ControlAs<QComboBox>(IDC_OFFSET_TYPE); types && m_target.paramOptions) {
    types->clear();
    for (const auto& [value, text] : m_target.paramOptions(homing::kOffsetTypeCode)) types->addItem(U(text), value);
    if (types->count() > 0) types->setCurrentIndex(0);
  }
  struct Read {
    HomingParams params;
    int method = 0;
    bool methodRead = false;
  };
  auto r = std::make_shared<Read>();
  r->params = m_params;
  // Nothing to write or switch on with until the values are in, and the
  // fields they fill take no input before (a failed read leaves them as they
  // were).
  for (int id : {IDC_WRITE, IDC_SERVO}) SetEnabled(id, false);
  EnableParamControls(false);
  Control(IDC_WRITE)->setVisible(m_bParamOnly);
  Control(IDC_SERVO)->setVisible(!m_bParamOnly);
  Control(IDC_HOMING)->setVisible(!m_bParamOnly);
  if (m_bParamOnly) setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  RunDrive([r, target = m_target, form = m_homingForm] { homing::Read(target, form, r->params, r->method, r->methodRead); },
           [this, r] {
             for (int id : {IDC_WRITE, IDC_SERVO}) SetEnabled(id, true);
             EnableParamControls(true);
             m_params = r->params;
             if (r->methodRead) m_selector.SelectMethod(r->method);
             if (auto* types = ControlAs<QComboBox>(IDC_OFFSET_TYPE);
                 types && r->params.offsetType >= 0 && r->params.offsetType < types->count())
               types->setCurrentIndex(r->params.offsetType);
             ShowLists();
             TransferToControls();
           });
}

void CZeroDlg::ShowLists() {
  m_filling = true;
  for (int l = 0; l < 5; ++l) {
    m_lists[l]->clear();
    for (const std::string& t : m_selector.Items(l)) m_lists[l]->addItem(U(t));
    m_lists[l]->setCurrentIndex(m_selector.Selection(l));
  }
  m_filling = false;
  m_picture->SetRow(m_selector.Current());
}

void CZeroDlg::OnPropertyChanged(int list, int index) {
  if (m_filling) return;
  m_selector.SelectProperty(list, index);
  ShowLists();
}

void CZeroDlg::OnModeNumberChanged(int index) {
  if (index < 0 || index >= static_cast<int>(m_selector.Rows().size())) return;
  m_selector.SelectMethod(m_selector.Rows()[index].method);
  ShowLists();
}

void CZeroDlg::TransferToControls() {
  SetText(IDC_ACCELERATION, QString::number(m_params.acceleration));
  SetText(IDC_HIGH, QString::number(m_params.highSpeed));
  SetText(IDC_LOW, QString::number(m_params.lowSpeed));
  SetText(IDC_OFFSET, QString::number(static_cast<qlonglong>(m_params.offset)));
  SetText(IDC_TIMEOUT, QString::number(m_params.timeout, 'f', 2));
}

bool CZeroDlg::CheckHomingParams() {
  HomingParams p = m_params;
  if (!IntegerOf(IDC_ACCELERATION, p.acceleration) || !IntegerOf(IDC_HIGH, p.highSpeed) ||
      !IntegerOf(IDC_LOW, p.lowSpeed) || !IntegerOf(IDC_OFFSET, p.offset) || !NumberOf(IDC_TIMEOUT, p.timeout))
    return false;
  if (auto* types = ControlAs<QComboBox>(IDC_OFFSET_TYPE)) p.offsetType = types->currentIndex();
  m_params = p;
  const std::string message = homing::Check(p, m_homingForm);
  if (message.empty()) return true;
  Tell(U(message));
  return false;
}

void CZeroDlg::EnableParamControls(bool on) {
  for (int id : {IDC_ACCELERATION, IDC_HIGH, IDC_LOW, IDC_OFFSET, IDC_TIMEOUT, IDC_ORIGIN, IDC_DIRECTION,
                 IDC_FINISH, IDC_LIMIT, IDC_METHOD, IDC_OFFSET_TYPE})
    SetEnabled(id, on);
}

void CZeroDlg::ShowServo(bool on) {
  auto* b = ControlAs<QPushButton>(IDC_SERVO);
  b->setText(on ? U("使能OFF") : U("使能ON"));
  b->setIcon(style()->standardIcon(on ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
  b->update();
}

void CZeroDlg::ShowHoming(bool on) {
  ControlAs<QPushButton>(IDC_HOMING)->setText(on ? U("停止回零") : U("开始回零"));
  m_busy->setVisible(on);
}

std::optional<HomingModeItem> CZeroDlg::CurrentRow() const {
  if (const HomingModeItem* row = m_selector.Current()) return *row;
  return std::nullopt;
}

void CZeroDlg::OnWrite() {
  if (!CheckHomingParams()) return;
  // The button waits for its writes: a second click does nothing.
  SetEnabled(IDC_WRITE, false);
  auto ok = std::make_shared<bool>(false);
  RunDrive([ok, target = m_target, form = m_homingForm, row = CurrentRow(), p = m_params] {
             *ok = homing::Download(target, form, row ? &*row : nullptr, p);
           },
           [this, ok] {
             SetEnabled(IDC_WRITE, true);
             Tell(*ok ? U("回零参数下载成功！") : U("下载参数失败，请检查连接是否断开！"));
           });
}

void CZeroDlg::OnServo() {
  if (m_bServoOn) {
    SwitchOff();
    return;
  }
  // One switch-on at a time: the button waits for its checks and writes.
  SetEnabled(IDC_SERVO, false);
  const auto failed = [this] { SetEnabled(IDC_SERVO, true); };
  CheckServoReady([this, failed](bool ready) {
    if (!ready) return failed();
    auto missing = std::make_shared<bool>(false);
    RunDrive([missing, target = m_target] { *missing = motiondrive::PoleUnidentified(target); },
             [this, missing, failed] {
               if (!PoleCheckPassed(*missing) || !CheckHomingParams()) return failed();
               auto ok = std::make_shared<bool>(false);
               RunDrive(
                   [ok, target = m_target, form = m_homingForm, row = CurrentRow(), p = m_params] {
                     *ok = homing::Download(target, form, row ? &*row : nullptr, p) && homing::ServoOn(target);
                   },
                   [this, ok, failed] {
                     failed();
                     if (!*ok) return;
                     m_bServoOn = true;
                     m_lostTold = false;
                     ShowServo(true);
                     EnableParamControls(false);
                     SetEnabled(IDC_HOMING, true);
                     StartThread();
                   });
             });
  });
}

void CZeroDlg::SwitchOff() {
  m_bServoOn = false;
  StopWatch();
  *m_bHoming = 0;
  // Each write owed on its own: over a silent drive the message follows
  // the first one's tries, not those of all three.
  for (int step = 0; step < homing::kServoOffSteps; ++step)
    PostRelease([target = m_target, step](int tries) { return homing::ServoOffStep(target, step, tries); });
  ShowServo(false);
  EnableParamControls(true);
  SetEnabled(IDC_HOMING, false);
  ShowHoming(false);
  m_homingShown = false;
}

void CZeroDlg::OnHoming() {
  if (!m_bServoOn) return;
  const bool start = !m_homingShown;
  m_homingShown = start;
  ShowHoming(start);
  // The start is a press, once written it sets the watch's flag; the stop
  // is a stop the drive must confirm, which clears it.
  if (start)
    PostPress([target = m_target, flag = m_bHoming](const Context&) {
      homing::Command(target, true);
      *flag = 1;
    });
  else PostRelease(HomingStop());
}

std::function<bool(int)> CZeroDlg::HomingStop() const {
  return [target = m_target, flag = m_bHoming](int tries) {
    *flag = 0;
    return homing::Stop(target, tries);
  };
}

void CZeroDlg::OnStopUnconfirmed() {
  // The drive did not take a stop: the axis may still move. As over a lost
  // link the window switches off, its leave writes owed, with one message
  // however many of its stops went unconfirmed.
  if (m_bServoOn) return OnWorkerReport(homing::kLinkLost);
  if (m_lostTold) return;
  m_lostTold = true;
  CMotionDialog::OnStopUnconfirmed();
}

void CZeroDlg::StartThread() {
  StartWatch(
      [this, target = m_target, flag = m_bHoming, form = m_form](const Context& ctx) {
        // Over EtherCAT the whole pass goes before other windows' work on
        // the line, as a look at a moving axis: a slave found silent by one
        // of its transfers is not asked again by the next.
        std::optional<CDriveAccessLock::Urgent> urgent;
        if (form == MotionForm::kEtherCAT) urgent.emplace();
        const int report = homing::WatchPass(target, *flag);
        if (report == homing::kNothing) return 0;
        if (report == homing::kDone || report == homing::kFailed) {
          ctx.Report([this, report] { OnWorkerReport(report); });
          return 0;
        }
        return report;  // ends the watch: fault, emergency stop, lost link
      },
      [this](int report) { OnWorkerReport(report); });
}

void CZeroDlg::OnWorkerReport(int report) {
  // One report at a time, in the order they came; the report's writes go
  // out on the stop worker, so a command still running never swallows one.
  if (m_inReport) {
    QTimer::singleShot(20, this, [this, report] { OnWorkerReport(report); });
    return;
  }
  m_inReport = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  };
  Leave leave{m_inReport};
  const bool ends = report != homing::kDone && report != homing::kFailed;
  ShowHoming(false);
  m_homingShown = false;
  if (ends) {
    m_lostTold = m_lostTold || report == homing::kLinkLost;
    StopWatch();
    m_bServoOn = false;
    ShowServo(false);
    SetEnabled(IDC_HOMING, false);
    EnableParamControls(true);
    // The axis may move: the leave writes go out first, each owed until
    // the drive takes it; over a lost link the message follows the first.
    const int code = report == homing::kLinkLost    ? motiondrive::kLinkLost
                     : report == homing::kEmergency ? motiondrive::kEmergencyStop
                                                    : motiondrive::kFaultStop;
    const MotionTarget target = m_target;
    StopThenTell(code, {[target, flag = m_bHoming](int tries) {
                          *flag = 0;
                          return motiondrive::Write16(target, homing::kCommand, 0, tries);
                        },
                        [target](int tries) { return motiondrive::Write16(target, 0x3000, 40, tries); },
                        [target](int tries) { return motiondrive::Write16(target, 0x3008, 0, tries); }});
    return;
  }
  if (report == homing::kDone) PostRelease(HomingStop());
  else *m_bHoming = 0;
  Tell(U(homing::ReportText(report)));
  if (report == homing::kFailed) PostRelease(HomingStop());
}

void CZeroDlg::closeEvent(QCloseEvent* event) {
  if (!m_closed) {
    // The close writes go out after the window has gone.
    StopWatch();
    if (m_homingForm.writeOnClose)
      PostStop([target = m_target, form = m_homingForm] { homing::Close(target, form); });
    m_closed = true;
  }
  event->accept();
  CMotionDialog::closeEvent(event);
}

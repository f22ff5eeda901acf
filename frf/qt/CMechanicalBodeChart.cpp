// The FRF window: its controls, the opening reads, the start and stop of a
// test, the end of a test and the download of the suppression frequencies.
#include "CMechanicalBodeChart.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "CBodeChartCtrl.h"
#include "CCompareListBox.h"
#include "CInterfaceModbusRtu.h"
#include "CPrompt.h"
#include "CQornEdit.h"
#include "ColorRef.h"
#include "DebugOutput.h"
#include "FrfAnalysis.h"
#include "PoleRule.h"

using namespace frf;

const QColor CMechanicalBodeChart::kHighlight(224, 240, 239);

namespace {

constexpr int kTemplateWidth = 707, kTemplateHeight = 341;

QRect Dlu(int x, int y, int w, int h) {
  return QRect(DluToPxX(x), DluToPxY(y), DluToPxX(x + w) - DluToPxX(x), DluToPxY(y + h) - DluToPxY(y));
}

template <class W>
W* Place(QWidget* parent, int id, const QRect& r, const QString& text = QString()) {
  W* w = new W(parent);
  w->setObjectName(QString("IDC_%1").arg(id));
  w->setProperty("controlId", id);
  w->setGeometry(r);
  if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_same_v<W, QLabel>) w->setText(text);
  if constexpr (std::is_same_v<W, QGroupBox>) w->setTitle(text);
  return w;
}

}  // namespace

template <class W>
W* CMechanicalBodeChart::Put(int id, const QRect& r, const QString& text) {
  return Add(id, Place<W>(this, id, r, text));
}

CMechanicalBodeChart::CMechanicalBodeChart(QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_runner(std::make_shared<CFrfTestRunner>(static_cast<IFrfTestSink&>(*this))) {
  std::fill(CFrfTestRunner::AnalysisBuffer().begin(), CFrfTestRunner::AnalysisBuffer().end(), 0.0);
  setWindowTitle(QStringLiteral("频域响应分析-FRF"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(DluToPxX(kTemplateWidth), DluToPxY(kTemplateHeight));
  CreateControls();
}

CMechanicalBodeChart::~CMechanicalBodeChart() {
  // Nothing here waits for the drive. The workers report to this window no
  // more; told to quit, they end on their own after the request they are
  // in. The stop writes on the queue wait for them and keep the runner they
  // use until then, after the window, within the queue's close bound.
  m_runner->DetachSink();
  OnDestroy();
}

void CMechanicalBodeChart::CreateControls() {
  QWidget* w = this;
  // Group boxes first, so the controls inside them stay on top.
  auto* settings = Place<QGroupBox>(w, IDC_SETTINGS, Dlu(548, 24, 152, 145), QStringLiteral("测试条件设定"));
  Place<QGroupBox>(w, 0, Dlu(553, 48, 140, 43), QStringLiteral("电流幅值"));
  Place<QGroupBox>(w, 0, Dlu(553, 93, 140, 43), QStringLiteral("运动速度"));
  Place<QGroupBox>(w, 0, Dlu(548, 173, 152, 64), QStringLiteral("振动抑制频率设定 [50, 5000]Hz"));

  m_pChart = Add(IDC_CHART, new CBodeChartCtrl(this));
  // The chart takes the client height and the width left of the settings.
  const int width = std::min(this->width() - settings->width() - 5, settings->x() - 4);
  m_pChart->setGeometry(0, 0, width, height());

  m_pLoad = Put<QPushButton>(IDC_LOAD, Dlu(555, 7, 50, 14), QStringLiteral("打开文件"));
  m_pSave = Put<QPushButton>(IDC_SAVE, Dlu(626, 7, 50, 14), QStringLiteral("保存文件"));
  m_pType = Put<QComboBox>(IDC_TYPE, Dlu(554, 35, 138, 12));
  m_pType->addItems({QStringLiteral("系统带宽分析-速度闭环"), QStringLiteral("稳定余量分析-速度开环"),
                     QStringLiteral("共振频率检测-机械特性")});
  m_pAmplitude = Put<QLineEdit>(IDC_AMPLITUDE, Dlu(582, 59, 36, 14));
  Place<QLabel>(w, 0, Dlu(624, 61, 34, 8), QStringLiteral("[0, 150]%"))->adjustSize();
  m_pAmplitudeHint = Put<QLabel>(IDC_AMPLITUDE_HINT, Dlu(562, 77, 121, 8), QStringLiteral("推荐值:电机额定电流的10%。"));
  m_pSpeed = Put<QLineEdit>(IDC_SPEED, Dlu(581, 103, 36, 14));
  m_pSpeedUnit = Put<QLabel>(IDC_SPEED_UNIT, Dlu(621, 105, 57, 8), QStringLiteral("[-100,100]rpm"));
  m_pSpeedHint = Put<QLabel>(IDC_SPEED_HINT, Dlu(562, 122, 121, 8), QStringLiteral("建议测试范围:"));
  m_pQuick = Put<QPushButton>(IDC_QUICK, Dlu(568, 139, 50, 14), QStringLiteral("快速FRF"));
  m_pFine = Put<QPushButton>(IDC_FINE, Dlu(628, 139, 50, 14), QStringLiteral("精调FRF"));
  m_pProgress = Put<QProgressBar>(IDC_PROGRESS, Dlu(553, 155, 140, 9));
  m_pProgress->setTextVisible(false);
  Place<QLabel>(w, 0, Dlu(552, 191, 88, 8), QStringLiteral("振动抑制频率3"));
  m_pFreq3 = Put<CQornEdit>(IDC_FREQ3, Dlu(654, 187, 36, 14));
  Place<QLabel>(w, 0, Dlu(552, 207, 88, 8), QStringLiteral("振动抑制频率4"));
  m_pFreq4 = Put<CQornEdit>(IDC_FREQ4, Dlu(654, 203, 36, 14));
  m_pWrite = Put<QPushButton>(IDC_WRITE, Dlu(642, 219, 50, 14), QStringLiteral("下载"));
  m_pAddCompare = Put<QPushButton>(IDC_ADD_COMPARE, Dlu(551, 240, 70, 14), QStringLiteral(">>加入对比列表"));
  m_pClearCompare = Put<QPushButton>(IDC_CLEAR_COMPARE, Dlu(624, 240, 70, 14), QStringLiteral("清空历史"));
  m_pCompare = Put<CCompareListBox>(IDC_COMPARE, Dlu(550, 256, 145, 68));
  Place<QLabel>(w, 0, Dlu(551, 328, 140, 8), QStringLiteral("注：最多可添加5个对比波形"));
  m_pExcite = Put<QCheckBox>(IDC_EXCITE, Dlu(365, 7, 50, 10), QStringLiteral("激励调节"));
  m_pClear = Put<QPushButton>(IDC_CLEAR, Dlu(432, 7, 50, 14), QStringLiteral("清屏"));
  m_pMarker = Put<QCheckBox>(IDC_MARKER, Dlu(499, 10, 42, 10), QStringLiteral("曲线点"));
  m_pExcite->hide();
  m_pClear->hide();
  m_pMarker->hide();
  // Static texts take the width their text needs in this font.
  for (QLabel* l : findChildren<QLabel*>()) l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
  for (QLineEdit* e : {m_pAmplitude, m_pSpeed}) e->setValidator(new QIntValidator(-99999, 99999, e));

  connect(m_pQuick, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBntStartTest);
  connect(m_pFine, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBntStartTestDetail);
  connect(m_pWrite, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBnClickedWrite);
  connect(m_pLoad, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBntScopeLoad);
  connect(m_pSave, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBntSaveScopeData);
  connect(m_pAddCompare, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBntScopeAddToCompare);
  connect(m_pClearCompare, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBntClearScopeCompare);
  connect(m_pCompare, &QListWidget::itemChanged, this, &CMechanicalBodeChart::OnCheckchangeList);
  connect(m_pMarker, &QCheckBox::clicked, this, &CMechanicalBodeChart::OnBnClickedCheckMarker);
  connect(m_pClear, &QPushButton::clicked, this, &CMechanicalBodeChart::OnBnClickedClear);
}

QPushButton* CMechanicalBodeChart::Button(int id) const { return ControlAs<QPushButton>(id); }

QLineEdit* CMechanicalBodeChart::Edit(int id) const { return ControlAs<QLineEdit>(id); }

QLabel* CMechanicalBodeChart::Label(int id) const { return ControlAs<QLabel>(id); }

void CMechanicalBodeChart::SetModbusRtu(CInterfaceModbusRtu* drive) {
  m_pDrive = drive;
  m_runner->SetModbusRtu(drive);
}

bool CMechanicalBodeChart::UpdateData(bool save) {
  if (!save) {
    m_pAmplitude->setText(QString::number(m_nAmplitude));
    m_pSpeed->setText(QString::number(m_nSpeed));
    m_pFreq3->setText(QString::number(m_nFrequency3));
    m_pFreq4->setText(QString::number(m_nFrequency4));
    return true;
  }
  // Each field's text whole as one integer, or its message with the focus
  // back in it and no value taken.
  int64_t values[4];
  const int ids[4] = {IDC_AMPLITUDE, IDC_SPEED, IDC_FREQ3, IDC_FREQ4};
  for (int i = 0; i < 4; ++i)
    if (!IntegerOf(ids[i], values[i], INT32_MIN, INT32_MAX)) return false;
  m_nAmplitude = static_cast<int>(values[0]);
  m_nSpeed = static_cast<int>(values[1]);
  m_nFrequency3 = static_cast<int>(values[2]);
  m_nFrequency4 = static_cast<int>(values[3]);
  return true;
}

void CMechanicalBodeChart::OnInitDialog() {
  m_pType->view()->setMinimumWidth(300);
  m_pType->setCurrentIndex(kMechanical);
  m_pExcite->setChecked(true);
  if (m_pDrive) {
    if (m_pDrive->IsLinearDirectDrive()) {
      m_pSpeedUnit->setText(QStringLiteral("[-100,100]mm/s"));
      m_nSpeed = 5;
      m_nAmplitude = 50;
      m_pSpeedHint->setText(QStringLiteral("推荐范围：±[%1, %2]mm/s。").arg(5).arg(10));
    } else {
      m_nSpeed = 15;
      m_pSpeedUnit->setText(QStringLiteral("[-100,100]rpm"));
      m_pSpeedHint->setText(QStringLiteral("推荐范围：±[%1, %2]rpm。").arg(15).arg(30));
    }
    // The two suppression frequencies come from the drive on a worker.
    auto values = std::make_shared<std::pair<uint32_t, uint32_t>>(m_nFrequency3, m_nFrequency4);
    CInterfaceModbusRtu* drive = m_pDrive;
    RunDriveTask(
        [drive, values] {
          uint32_t v = 0;
          if (drive->ReadRegister16(0x0710, v, 10)) values->first = v;
          if (drive->ReadRegister16(0x0713, v, 10)) values->second = v;
        },
        [this, values] {
          m_nFrequency3 = static_cast<int>(values->first);
          m_nFrequency4 = static_cast<int>(values->second);
          m_pFreq3->setText(QString::number(m_nFrequency3));
          m_pFreq4->setText(QString::number(m_nFrequency4));
        });
  }
  for (QLabel* l : {m_pSpeedUnit, m_pSpeedHint}) l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
  UpdateData(false);
}

void CMechanicalBodeChart::RunDriveTask(std::function<void()> work, std::function<void()> done) {
  // In order on the window's queue; the work uses copies only, as the queue
  // may run it after the window has gone.
  RunDrive(std::move(work), [this, done = std::move(done)] {
    if (!m_bDestroyed) done();
  });
}

bool CMechanicalBodeChart::IsDriveTaskRunning() const { return m_bStarting || m_nStopping > 0 || !DriveIdle(); }

void CMechanicalBodeChart::SetFrequencyHighlight(CQornEdit* edit, bool on) {
  edit->m_controls.m_bkColor[0] = on ? kHighlight : QColor(255, 255, 255);
  edit->update();
}

// ---------------------------------------------------------------- test

bool CMechanicalBodeChart::DoStart() {
  // The typed values and the test type are taken here; the drive's checks
  // and set-up writes go on the window's queue, behind the stop writes of
  // the last test, and the test starts in their completion. False when the
  // start is refused at once (nothing goes out): a field that is no whole
  // number, or an amplitude or speed the test would refuse.
  if (!UpdateData(true)) return false;
  if (m_nAmplitude < 0 || m_nAmplitude > 150) {
    Refuse(IDC_AMPLITUDE, QStringLiteral("电流幅值参数超限[0, 150]."));
    return false;
  }
  if (m_nSpeed < -100 || m_nSpeed > 100) {
    Refuse(IDC_SPEED, QStringLiteral("运动速度参数超限[-100, 100]."));
    return false;
  }
  SetFrequencyHighlight(m_pFreq3, false);
  SetFrequencyHighlight(m_pFreq4, false);
  if (!m_pDrive) return false;
  FrfTestParams params;
  params.runs = m_nRuns;
  params.amplitude = m_nAmplitude;
  params.speed = m_nSpeed;
  params.testType = m_pType->currentIndex();
  struct Checked {
    bool ok = false;
    bool poleMissing = false;
    std::string message;
  };
  auto checked = std::make_shared<Checked>();
  const int start = ++m_nStart;
  m_bStarting = true;
  PostPress(
      [drive = m_pDrive, params, checked](const Context& ctx) {
        // A stop posted meanwhile ends the checks at their next step.
        checked->ok = CFrfTestRunner::PrepareDrive(
                          drive, params, checked->message, [&ctx] { return ctx.Interrupted(); },
                          &checked->poleMissing) &&
                      !ctx.Interrupted();
      },
      [this, start, params, checked](bool) {
        OnStartChecked(start, params, checked->ok, checked->poleMissing, checked->message);
      });
  return true;
}

void CMechanicalBodeChart::OnStartChecked(int start, const FrfTestParams& params, bool ok, bool poleMissing,
                                          const std::string& message) {
  if (m_bDestroyed || start != m_nStart) return;
  m_bStarting = false;
  // Stopped while the checks ran: no test starts, nothing is said.
  if (!m_bRunning) return;
  if (!ok) {
    EndStart();
    if (poleMissing) {
      // The checks' drive work is over: asked here, on the window's thread;
      // the test does not start after either answer.
      QPointer<CMechanicalBodeChart> self(this);
      PostNotice([self] {
        // The box has a loop of its own: the window may go meanwhile.
        const bool yes = CPrompt::Instance()->Show(self, QString::fromUtf8(polerule::kQuestion), QString(),
                                                   CPrompt::kYesNo, CPrompt::kQuestion) == CPrompt::kIdYes;
        if (yes && self && self->m_openPoleIdentification) self->m_openPoleIdentification();
      });
      return;
    }
    if (!message.empty()) {
      const QString text = QString::fromStdString(message);
      PostNotice([this, text] { Tell(text); });
    }
    return;
  }
  m_pChart->Clear();
  m_pChart->InvalidatePlot();
  m_pProgress->setRange(0, params.runs * kBlocksPerRun);
  m_pProgress->setValue(0);
  m_runner->StartThreads(params);
  m_pProgress->show();
}

void CMechanicalBodeChart::EndStart() {
  // The start buttons and settings as before the click.
  m_bRunning = false;
  if (m_nMode == 1) m_pQuick->setText(QStringLiteral("快速FRF"));
  else if (m_nMode == 2) m_pFine->setText(QStringLiteral("精调FRF"));
  m_nMode = 0;
  EnableSettingControls(true);
}

void CMechanicalBodeChart::StopTest() {
  // The workers are told to quit and not waited for here: one may be inside
  // a request on a slow line. The stop writes may take their tries on a dead
  // link: on the window's queue, never refused, after what the window asked
  // before, and once both workers have ended (a heart-beat after them would
  // put the drive back into its test mode). No new test starts before they
  // are written. The stop keeps the runner, which the workers use, until
  // they have ended: the window may go first.
  std::function<void()> ended = m_runner->QuitThreads();
  ++m_nStopping;
  m_pQuick->setEnabled(false);
  m_pFine->setEnabled(false);
  PostStop(
      [ended, drive = m_pDrive, runner = m_runner] {
        ended();
        if (drive && !CFrfTestRunner::StopDrive(drive))
          OutputDebugTrace("FRF: the stop registers (0x3008, 0x3036, 0x3000) were not all written\n");
      },
      [this] {
        if (--m_nStopping > 0 || m_bDestroyed) return;
        m_pQuick->setEnabled(!m_bRunning);
        m_pFine->setEnabled(!m_bRunning);
      });
}

void CMechanicalBodeChart::EnableSettingControls(bool enable) {
  m_pType->setEnabled(enable);
  m_pAmplitude->setEnabled(enable);
  m_pSpeed->setEnabled(enable);
  m_pExcite->setEnabled(enable);
  if (enable && m_nStopping == 0) {
    m_pQuick->setEnabled(true);
    m_pFine->setEnabled(true);
  }
}

void CMechanicalBodeChart::StartPressed(int runs, int mode, QPushButton* own, QPushButton* other,
                                        const QString& ownText) {
  if (!m_bRunning) {
    m_nRuns = runs;
    if (DoStart()) {
      // From the click on the own button reads "停止", also while the
      // checks run; the settings are what the checks were given.
      m_nMode = mode;
      own->setText(QStringLiteral("停止"));
      other->setEnabled(false);
      EnableSettingControls(false);
      m_bRunning = true;
    }
    return;
  }
  // Only the button that reads "停止" stops; a click on the other start
  // button while a test starts or runs does nothing.
  if (mode != m_nMode) return;
  m_bRunning = false;
  StopTest();
  EnableSettingControls(true);
  m_nMode = 0;
  m_pProgress->setValue(0);
  own->setText(ownText);
}

void CMechanicalBodeChart::OnBntStartTest() { StartPressed(1, 1, m_pQuick, m_pFine, QStringLiteral("快速FRF")); }
void CMechanicalBodeChart::OnBntStartTestDetail() {
  StartPressed(4, 2, m_pFine, m_pQuick, QStringLiteral("精调FRF"));
}

void CMechanicalBodeChart::OnUpdateProgress(int block, int run) { m_pProgress->setValue(run * kBlocksPerRun + block); }

void CMechanicalBodeChart::OnShowNCLWaveform(int status) {
  // The end of a test already stopped (its report was on its way) is not shown.
  if (!m_bRunning) return;
  m_bRunning = false;
  StopTest();
  if (status == kStatusDone) {
    // The results and their axis are copied now: the next test cannot
    // change what is shown, saved or compared.
    const std::vector<FltResultItem> items = m_runner->Results();
    const std::vector<double> axis = m_runner->FrequencyAxis();
    std::vector<const FltResultItem*> refs;
    for (const FltResultItem& i : items) refs.push_back(&i);
    std::fill(m_display.frequency.begin(), m_display.frequency.end(), 0.0);
    std::copy_n(axis.begin(), std::min<size_t>(axis.size(), kCurvePoints), m_display.frequency.begin());
    AverageResults(refs, m_display);
    m_display.count = std::min<int>(m_display.count, static_cast<int>(axis.size()));
    m_nSampleFrequency = m_runner->SampleFrequency();
    ShowAnalyseWave(m_display.gain.data(), m_display.phase.data(), m_display.frequency.data(), m_display.count);
  } else {
    static const char* const kTexts[] = {"通信异常，请检查连接是否已断开", nullptr,
                                         "采样数据存在无效数据，请重新进行分析",
                                         "电流幅值或运动速度设置不合理导致数据无效，请调整参数大小后重新进行分析",
                                         "系统内部错误，请重新进行分析"};
    if (status >= 0 && status <= 4 && kTexts[status]) Tell(QString::fromUtf8(kTexts[status]));
  }
  if (m_nMode == 1) m_pQuick->setText(QStringLiteral("快速FRF"));
  else if (m_nMode == 2) m_pFine->setText(QStringLiteral("精调FRF"));
  m_nMode = 0;
  m_runner->ClearResults();
  m_pProgress->setValue(0);
  EnableSettingControls(true);
  emit testEnded(status);
}

// Worker reports: queued into the window's thread, in the order they came.
// Message boxes are shown one after the other, never inside each other.
void CMechanicalBodeChart::ReportProgress(int block, int run) {
  QPointer<CMechanicalBodeChart> self(this);
  QMetaObject::invokeMethod(
      this, [self, block, run] {
        if (self) self->OnUpdateProgress(block, run);
      },
      Qt::QueuedConnection);
}

void CMechanicalBodeChart::ReportTestEnded(int status) {
  QPointer<CMechanicalBodeChart> self(this);
  QMetaObject::invokeMethod(
      this, [self, status] {
        if (self) self->PostNotice([self, status] { self->OnShowNCLWaveform(status); });
      },
      Qt::QueuedConnection);
}

void CMechanicalBodeChart::ReportMessage(const std::string& text) {
  QPointer<CMechanicalBodeChart> self(this);
  const QString t = QString::fromStdString(text);
  QMetaObject::invokeMethod(
      this, [self, t] {
        if (self) self->PostNotice([self, t] { self->Tell(t, t == QStringLiteral("采样点无效!") ? "Error" : QString()); });
      },
      Qt::QueuedConnection);
}

void CMechanicalBodeChart::PostNotice(std::function<void()> notice) {
  m_notices.push_back(std::move(notice));
  ProcessNotices();
}

void CMechanicalBodeChart::ProcessNotices() {
  if (m_bInNotice) return;
  m_bInNotice = true;
  QPointer<CMechanicalBodeChart> self(this);
  while (self && !m_notices.empty() && !m_bDestroyed) {
    auto notice = std::move(m_notices.front());
    m_notices.pop_front();
    notice();
  }
  if (self) m_bInNotice = false;
}

// ---------------------------------------------------------------- download

void CMechanicalBodeChart::OnBnClickedWrite() {
  if (!UpdateData(true)) return;
  if (m_nFrequency3 < 50 || m_nFrequency3 > 5000) {
    Refuse(IDC_FREQ3, QStringLiteral("振动抑制频率3参数超限[50, 5000]."));
    return;
  }
  if (m_nFrequency4 < 50 || m_nFrequency4 > 5000) {
    Refuse(IDC_FREQ4, QStringLiteral("振动抑制频率4参数超限[50, 5000]."));
    return;
  }
  if (!m_pDrive) return;
  auto ok = std::make_shared<bool>(false);
  const int f3 = m_nFrequency3, f4 = m_nFrequency4;
  m_pWrite->setEnabled(false);
  RunDriveTask([drive = m_pDrive, ok, f3, f4] { *ok = CFrfTestRunner::WriteNotchFrequencies(drive, f3, f4); },
               [this, ok] {
                 m_pWrite->setEnabled(true);
                 Tell(*ok ? QStringLiteral("参数更新成功") : QStringLiteral("参数更新失败"));
               });
}

// ---------------------------------------------------------------- closing

void CMechanicalBodeChart::closeEvent(QCloseEvent* event) {
  // Closing destroys the window; the wrapper makes a new one next time.
  OnDestroy();
  event->accept();
  hide();
}

void CMechanicalBodeChart::OnDestroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  StopTest();  // goes out after the window has gone, within the queue's bound
  OnBntClearScopeCompare();
  m_runner->ClearResults();
}

bool CMechanicalBodeChart::IsDestroyed() const { return m_bDestroyed; }

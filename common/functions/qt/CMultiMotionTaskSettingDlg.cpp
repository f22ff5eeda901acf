#include "CMultiMotionTaskSettingDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "CControlServices.h"
#include "CPositionTaskEditor.h"
#include "CSegmentListModel.h"
#include "CSingleWaveChart.h"
#include "MotionDrive.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
const char kDownloadFailed[] = "下载参数失败，请检查通信是否正常。";
// The watch's end code of a failed keep-alive write (after the stop codes).
constexpr int kKeepAliveFailed = 100;

}  // namespace

CMultiMotionTaskSettingDlg::CMultiMotionTaskSettingDlg(const MotionTarget& target, MotionForm form, QWidget* parent)
    : CMotionDialog(target, form, parent) {
  setWindowTitle(U("预设位置任务"));
  CPositionTaskEditor::Options o;
  o.linear = target.linear;
  o.rotaryDirect = target.rotaryDirect && form == MotionForm::kSerial;
  o.files = form == MotionForm::kSerial;
  o.speedFollowsRamp = form == MotionForm::kSerial;
  auto* top = new QVBoxLayout(this);
  m_editor = new CPositionTaskEditor(o, this);
  top->addWidget(m_editor);
  QGridLayout* g = m_editor->EditorGrid();
  auto* travel = Add(IDC_TRAVEL, new QPushButton("=", this));
  travel->setAutoDefault(false);
  travel->setMaximumWidth(30);
  auto* value = Add(IDC_TRAVEL_VALUE, new QLineEdit(this));
  value->setReadOnly(true);
  value->setEnabled(false);
  value->setMinimumWidth(80);
  value->setMaximumWidth(110);
  g->addWidget(travel, 1, 3);
  g->addWidget(value, 1, 4);
  g->addWidget(Add(IDC_TRAVEL_UNIT, new QLabel(target.linear ? " mm" : "rev", this)), 1, 5);

  auto* bottom = new QHBoxLayout;
  auto* frame = Add(IDC_CHART, new QFrame(this));
  frame->setFrameShape(QFrame::Box);
  frame->setMinimumSize(560, 200);
  auto* fl = new QVBoxLayout(frame);
  fl->setContentsMargins(1, 1, 1, 1);
  m_chart = new CSingleWaveChart(frame);
  m_chart->SetSpeedUnit(target.linear ? "mm/s" : "rpm");
  fl->addWidget(m_chart);
  bottom->addWidget(frame, 1);
  auto* side = new QGridLayout;
  auto* run = Add(IDC_RUN, new QPushButton(this));
  run->setAutoDefault(false);
  run->setMinimumSize(110, 40);
  side->addWidget(run, 0, 0, 1, 2);
  side->addWidget(new QLabel(U("当前任务段"), this), 1, 0);
  auto* current = Add(IDC_CURRENT, new QLineEdit(this));
  current->setReadOnly(true);
  current->setMaximumWidth(70);
  side->addWidget(current, 1, 1);
  auto* offline = Add(IDC_OFFLINE, new QCheckBox(U("脱机运行"), this));
  auto* note = Add(IDC_OFFLINE_NOTE,
                   new QLabel(U("注：启动脱机运行后，调试软件退出或通信断开后，多段任务仍继续运行。"), this));
  note->setWordWrap(true);
  note->setMaximumWidth(240);
  side->addWidget(offline, 2, 0, 1, 2);
  side->addWidget(note, 3, 0, 1, 2);
  side->setRowStretch(4, 1);
  bottom->addLayout(side);
  top->addLayout(bottom);
  offline->hide();
  note->hide();
  ShowRunButton(false);

  connect(run, &QPushButton::clicked, this, &CMultiMotionTaskSettingDlg::OnRun);
  connect(travel, &QPushButton::clicked, this, &CMultiMotionTaskSettingDlg::OnTravel);
  connect(offline, &QCheckBox::clicked, this, &CMultiMotionTaskSettingDlg::OnOffline);
  connect(m_editor, &CPositionTaskEditor::loadRequested, this, &CMultiMotionTaskSettingDlg::OnLoad);
  connect(m_editor, &CPositionTaskEditor::segmentShown, this, [this] { UpdateChart(); });
  connect(m_editor, &CPositionTaskEditor::distanceEdited, this, [this] { SetText(IDC_TRAVEL_VALUE, QString()); });
}

CMultiMotionTaskSettingDlg::~CMultiMotionTaskSettingDlg() = default;

void CMultiMotionTaskSettingDlg::OnInitDialog() {
  const bool serial = m_form == MotionForm::kSerial;
  CDBPARAMETER rec;
  const bool hasOffline = serial && CControlServices::Instance().FindParameter("P0554", rec);
  struct Read {
    positiontask::Opening opening;
    bool offlineOn = false, offlineRead = false;
  };
  auto r = std::make_shared<Read>();
  // Nothing to run with until the opening values are in, and the segment
  // editor and the offline box they fill take no input before.
  SetEnabled(IDC_RUN, false);
  SetEnabled(IDC_OFFLINE, false);
  m_editor->setEnabled(false);
  RunDrive(
      [r, target = m_target, serial, hasOffline] {
        r->opening = positiontask::ReadOpening(target, serial);
        double v = 0;
        if (hasOffline && target.readParam && target.readParam("P0554", v)) {
          r->offlineRead = true;
          r->offlineOn = v == 65535;
        }
      },
      [this, r, hasOffline] {
        SetEnabled(IDC_RUN, true);
        SetEnabled(IDC_OFFLINE, true);
        m_editor->setEnabled(true);
        m_opening = r->opening;
        m_offlineSupported = hasOffline;
        if (r->offlineRead) ControlAs<QCheckBox>(IDC_OFFLINE)->setChecked(r->offlineOn);
        Control(IDC_OFFLINE)->setVisible(hasOffline);
        Control(IDC_OFFLINE_NOTE)->setVisible(hasOffline);
        m_editor->SetMaxSpeed(r->opening.maxSpeed);
        m_editor->UpdateAccLimit();
        m_editor->ShowEditor();
        UpdateChart();
      });
}

bool CMultiMotionTaskSettingDlg::UpdateChart() {
  const PositionSegment& e = m_editor->Editor();
  if (static_cast<uint32_t>(e.speed) == 0) return false;
  const double travel = positiontask::Travel(e.distance, m_opening.gearNumerator, m_opening.gearDenominator,
                                             m_opening.travelScale, m_target.linear);
  return m_chart->SetProfile(static_cast<int>(e.speed), static_cast<int>(e.waitTime), travel,
                             static_cast<unsigned>(e.accTime), static_cast<unsigned>(e.accTime));
}

void CMultiMotionTaskSettingDlg::OnTravel() {
  if (!m_editor->TakeEditor()) return;
  const double travel = positiontask::Travel(m_editor->Editor().distance, m_opening.gearNumerator,
                                             m_opening.gearDenominator, m_opening.travelScale, m_target.linear);
  SetText(IDC_TRAVEL_VALUE, QString::asprintf("%.2f", travel));
}

void CMultiMotionTaskSettingDlg::OnLoad() {
  // A second click while the table is read does nothing.
  if (m_loading) return;
  m_loading = true;
  struct Load {
    std::vector<PositionSegment> rows;
    positiontask::LoadResult result;
  };
  auto l = std::make_shared<Load>();
  l->rows = m_editor->Segments();
  // The table read replaces the segments: no editing meanwhile.
  m_editor->setEnabled(false);
  RunDrive([l, target = m_target, settings = m_form == MotionForm::kSerial] {
             l->result = positiontask::Load(target, l->rows, settings);
           },
           [this, l] {
             m_loading = false;
             m_editor->setEnabled(true);
             m_editor->Segments() = l->rows;
             m_editor->ShowLoad(l->result);
           });
}

void CMultiMotionTaskSettingDlg::ShowRunButton(bool running) {
  auto* b = ControlAs<QPushButton>(IDC_RUN);
  b->setText(U(running ? "停止" : "运行"));
  b->setIcon(style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void CMultiMotionTaskSettingDlg::OnRun() {
  // A stop also while the start's checks, the download and the start are
  // still going out: it ends them between their steps and goes out after
  // them.
  if (m_running) {
    StopRun();
    return;
  }
  StartRun();
}

void CMultiMotionTaskSettingDlg::StartRun() {
  const positiontask::RunSettings settings = m_editor->Settings();
  if (settings.end >= 0 && settings.start >= 0 && settings.end < settings.start) {
    Tell(U("终止段必须大于起始段"));
    return;
  }
  const int maxSpeed = m_form == MotionForm::kSerial ? m_opening.maxSpeed : 65535;
  if (const std::string m = positiontask::CheckDownload(m_editor->Segments(), settings, maxSpeed, CPositionTaskEditor::CatalogueLimits());
      !m.empty()) {
    Tell(U(m));
    return;
  }
  // The run shows from the click on, so that a click during the drive's
  // checks is the stop the button shows.
  m_running = true;
  ShowRunButton(true);
  m_editor->SetRunControlsEnabled(false);
  const int run = ++m_run;
  ReadyToSwitchOn([this, run](bool ready) {
    if (run != m_run || !m_running) return;  // stopped during the checks (the stop is posted)
    if (!ready) {
      m_running = false;
      ShowRunButton(false);
      m_editor->SetRunControlsEnabled(true);
      return;
    }
    PostStart(run);
  });
}

void CMultiMotionTaskSettingDlg::PostStart(int run) {
  auto started = std::make_shared<bool>(false);
  // The offline switch waits for the start: its write would end the start.
  SetEnabled(IDC_OFFLINE, false);
  PostPress(
      [target = m_target, rows = m_editor->Segments(), settings = m_editor->Settings(), started](const Context& ctx) {
        const auto quit = [&ctx] { return ctx.Interrupted(); };
        *started = positiontask::Download(target, rows, settings, quit) && positiontask::Start(target, quit);
      },
      [this, started, run](bool ran) {
        if (run != m_run) return;  // a later run's
        SetEnabled(IDC_OFFLINE, true);
        if (!m_running) return;  // stopped meanwhile
        if (!ran || !*started) {
          m_running = false;
          ShowRunButton(false);
          m_editor->SetRunControlsEnabled(true);
          Tell(U(kDownloadFailed));
          return;
        }
        StartWatch(
            [this, target = m_target, form = m_form](const Context& ctx) {
              const positiontask::Pass p = positiontask::RunPass(target, form);
              if (p.segmentRead) ctx.Report([this, v = p.segment] { OnSegmentReport(v); });
              if (p.keepAliveFailed) return kKeepAliveFailed;
              return p.stop;
            },
            [this](int code) { EndedByWorker(code); });
      });
}

void CMultiMotionTaskSettingDlg::StopRun() {
  CancelChecks();  // of a start still being checked
  StopWatch();
  m_running = false;
  ShowRunButton(false);
  // A stop the drive must confirm: one it did not take is told and stays
  // owed, sent again ahead of the window's later commands.
  PostOwed([target = m_target](int tries) { return positiontask::Stop(target, tries); },
           [this](bool stopped) {
             if (stopped) m_editor->SetRunControlsEnabled(true);
             else Tell(U(kDownloadFailed));
           });
}

void CMultiMotionTaskSettingDlg::EndedByWorker(int code) {
  if (!m_running) return;
  m_running = false;
  ShowRunButton(false);
  m_editor->SetRunControlsEnabled(true);
  const QString text = code == kKeepAliveFailed ? U("下载参数失败，请检查通信是否正常") : U(motiondrive::StopText(code));
  // A fault or emergency stop has stopped the drive's task itself. Over a
  // lost link it may still move the axis: its stop is tried once, first,
  // the message follows it, and the stop stays owed until the drive takes it.
  if (code != motiondrive::kLinkLost && code != kKeepAliveFailed) {
    Tell(text);
    return;
  }
  PostOwedThenTell([target = m_target](int tries) { return positiontask::Stop(target, tries); },
                   [this, text] { Tell(text); }, 1);
}

void CMultiMotionTaskSettingDlg::OnSegmentReport(uint32_t value) {
  if (!m_running) return;
  SetText(IDC_CURRENT, QString::number(value));
  m_editor->SetCurrentSegment(static_cast<int>(value));
}

void CMultiMotionTaskSettingDlg::OnOffline() {
  auto* box = ControlAs<QCheckBox>(IDC_OFFLINE);
  if (!m_offlineSupported) return;
  const bool on = box->isChecked();
  // Goes out whole in its turn (a stop of the run clicked meanwhile does
  // not cut it short), so the box shows what the drive holds.
  auto ok = std::make_shared<bool>(false);
  PostStop([target = m_target, on, ok] { *ok = target.writeParam && target.writeParam("P0554", on ? 65535 : 1); },
           [this, box, on, ok] {
             if (*ok) return;
             box->setChecked(!on);
             Tell(U(kDownloadFailed));
           });
}

void CMultiMotionTaskSettingDlg::closeEvent(QCloseEvent* event) {
  if (!m_closed) {
    m_closed = true;
    StopWatch();
    m_running = false;
    // With the offline run on, the drive goes on with the task; otherwise
    // its stop goes out after the window has gone.
    const bool keepRunning = m_offlineSupported && ControlAs<QCheckBox>(IDC_OFFLINE)->isChecked();
    if (!keepRunning) PostStop([target = m_target] { positiontask::Stop(target); });
  }
  event->accept();
  CMotionDialog::closeEvent(event);
}

#include "CRepeatSingSampleDlg.h"

#include <QPointer>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "CFileChooser.h"
#include "CFenwyTraceAPI.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"
#include "ScopeWaveFile.h"
#include "TypedNumber.h"

#include <cmath>

namespace {
QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }
QString RunTime(int64_t t) {
  return QDateTime::fromSecsSinceEpoch(t).toString("yyyy_MMdd_HH-mm-ss");
}
const char* const kToolTips[5] = {"导入", "放大", "平移", "坐标", "复原"};
}  // namespace

CRepeatSingSampleDlg::CRepeatSingSampleDlg(SeriesOwner owner, QWidget* parent)
    : QDialog(parent),
      CDriveWindow(this),
      m_owner(std::move(owner)),
      m_sampler(std::make_shared<CRepeatSampler>(m_owner.drive, CRepeatSampler::Callbacks{})) {
  setWindowTitle(L("IDS_NewScopeFrame_15"));
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* bar = new QHBoxLayout;
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(kToolTips[i]));
    b->setToolTip(QString::fromUtf8(kToolTips[i]));
    b->setCheckable(i >= 1 && i <= 3);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, i] { OnToolButton(i); });
    bar->addWidget(b);
    m_tools[static_cast<size_t>(i)] = b;
  }
  bar->addStretch();
  m_progress = new QProgressBar(this);
  m_progress->setFixedWidth(300);
  m_progress->setFormat(L("IDS_NewScopeView_66") + " %p%");
  bar->addWidget(m_progress);
  left->addLayout(bar);
  m_placeholder = new QWidget(this);
  m_placeholder->setMinimumSize(600, 400);
  left->addWidget(m_placeholder, 1);
  outer->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* buttons = new QHBoxLayout;
  m_start = new QPushButton("Start", this);
  m_pause = new QPushButton("Pause", this);
  m_stop = new QPushButton("Stop", this);
  for (auto* b : {m_start, m_pause, m_stop}) buttons->addWidget(b);
  right->addLayout(buttons);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel("Number:", this));
  m_count = new QLineEdit("100", this);
  m_count->setFixedWidth(60);
  countRow->addWidget(m_count);
  countRow->addStretch();
  right->addLayout(countRow);
  m_list = new QTreeWidget(this);
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({"ID", "Time"});
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);  // one row measured, not every run's
  m_list->header()->resizeSection(0, 50);
  right->addWidget(m_list, 1);
  m_all = new QCheckBox("ALL", this);
  m_all->setChecked(true);
  right->addWidget(m_all);
  auto* grid = new QGridLayout;
  QStringList divisions;
  for (int c = 0; c < 4; ++c) {
    grid->addWidget(new QLabel(QString("Chn%1").arg(c + 1), this), 0, c, Qt::AlignCenter);
    m_up[c] = new QPushButton(QString::fromUtf8("∧"), this);
    m_scaleBox[c] = new QComboBox(this);
    m_down[c] = new QPushButton(QString::fromUtf8("∨"), this);
    m_showHide[c] = new QPushButton(L("IDS_NewScopeView_69"), this);
    grid->addWidget(m_up[c], 1, c);
    grid->addWidget(m_scaleBox[c], 2, c);
    grid->addWidget(m_down[c], 3, c);
    grid->addWidget(m_showHide[c], 4, c);
    for (QWidget* w : {static_cast<QWidget*>(m_up[c]), static_cast<QWidget*>(m_scaleBox[c]),
                       static_cast<QWidget*>(m_down[c]), static_cast<QWidget*>(m_showHide[c])})
      m_channelControls.push_back(w);
    connect(m_up[c], &QPushButton::clicked, this, [this, c] { OnMove(c, true); });
    connect(m_down[c], &QPushButton::clicked, this, [this, c] { OnMove(c, false); });
    connect(m_showHide[c], &QPushButton::clicked, this, [this, c] { OnShowHide(c); });
    connect(m_scaleBox[c], &QComboBox::activated, this, [this, c] { OnScaleChanged(c); });
  }
  right->addLayout(grid);
  auto* panel = new QWidget(this);
  panel->setLayout(right);
  panel->setFixedWidth(300);
  outer->addWidget(panel);

  connect(m_start, &QPushButton::clicked, this, &CRepeatSingSampleDlg::OnStart);
  connect(m_stop, &QPushButton::clicked, this, &CRepeatSingSampleDlg::OnStop);
  connect(m_pause, &QPushButton::clicked, this, &CRepeatSingSampleDlg::OnPause);
  connect(m_all, &QCheckBox::clicked, this, &CRepeatSingSampleDlg::OnSelectAll);
  connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (m_filling) return;
    const int row = m_list->indexOfTopLevelItem(item);
    if (row >= 0) ShowRun(static_cast<size_t>(row), item->checkState(0) == Qt::Checked ? 1 : 0);
  });
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (m_filling || !item || IsSampling()) return;
    HighlightRun(static_cast<size_t>(m_list->indexOfTopLevelItem(item)));
  });

  resize(1100, 640);
  m_trace = std::make_unique<CFenwyTraceAPI>();
  const TraceRect rect{0, 0, m_placeholder->width(), m_placeholder->height()};
  if (!m_trace->CreateWaveWnd(0, {}, {}, 0x50000000, rect, m_placeholder, 0xFFFD)) {
    ShowMessage("Create Osc failed!");
    return;
  }
  auto* traceLayout = new QVBoxLayout(m_placeholder);
  traceLayout->setContentsMargins(0, 0, 0, 0);
  traceLayout->addWidget(m_trace->GetWaveWnd());
  m_trace->ShowName(0);
  m_trace->SetAutoRangeType(0);
  m_trace->SetTipBkMode(1);
  m_bits.m_trace = m_trace.get();
  m_trace->GetGridArray(divisions);
  for (auto* box : m_scaleBox) {
    box->addItems(divisions);
    box->setCurrentIndex(0);
  }
  EnableControls(true);
  m_progress->hide();
}

CRepeatSingSampleDlg::~CRepeatSingSampleDlg() {
  // A series running on the queue ends at its next step; its reports find
  // no dialog.
  PostStop({});
}

// A box without a caption of its own carries the running program's name.
// A message that comes while a box is open is shown after it.
void CRepeatSingSampleDlg::ShowMessage(const std::string& text, const std::string& caption) {
  m_messages.emplace_back(text, caption.empty() ? m_owner.programName : caption);
  if (m_telling) return;
  m_telling = true;
  QPointer<CRepeatSingSampleDlg> self(this);
  while (!m_messages.empty()) {
    const auto [next, title] = m_messages.front();
    m_messages.pop_front();
    Tell(QString::fromStdString(next), QString::fromStdString(title));
    if (!self) return;  // gone with its window while the box was open
  }
  m_telling = false;
}

bool CRepeatSingSampleDlg::CheckCount(int* count) {
  const QString text = m_count->text().trimmed();
  if (text.isEmpty()) return ShowMessage(GetLangString("IDS_MyListCtrl_3"), GetLangString("IDS_MyListCtrl_4")), false;
  if (text.contains('.')) {
    ShowMessage(GetLangString("IDS_MyListCtrl_5"), GetLangString("IDS_MyListCtrl_6"));
    double shown = 0;
    if (typednum::Decimal(text, &shown) && std::fabs(shown) < 1e9) m_count->setText(QString::number(static_cast<int>(shown)));
    return false;
  }
  int64_t value = 0;
  if (!typednum::Integer(text, &value))
    return ShowMessage(GetLangString("IDS_EditAdjust_7"), GetLangString("IDS_EditAdjust_8")), false;
  if (value >= 1 && value <= 100) {
    if (count) *count = static_cast<int>(value);
    return true;
  }
  ShowMessage(FormatLangText(GetLangString("IDS_MyListCtrl_1"), {1, 100}), GetLangString("IDS_MyListCtrl_2"));
  m_count->setText("100");
  return false;
}

void CRepeatSingSampleDlg::TakeBitSelections(const CaptureSetup& setup) {
  const int c3 = setup.channels[2].code, c4 = setup.channels[3].code;
  m_bits.m_diInUse = (c3 == 1 || (c3 >= 3 && c3 <= 127)) ? 1 : 0;
  m_bits.m_doInUse = (c4 >= 2 && c4 <= 127) ? 1 : 0;
  if (m_bits.m_diInUse) GetBitChannelSelection(true, m_bits.m_di.bitset, m_bits.m_di.names, m_bits.m_di.colours);
  if (m_bits.m_doInUse) GetBitChannelSelection(false, m_bits.m_do.bitset, m_bits.m_do.names, m_bits.m_do.colours);
  if (m_bits.m_diInUse || m_bits.m_doInUse) m_bits.BuildBands();
}

void CRepeatSingSampleDlg::OnStart() {
  if (m_sampling) return;
  int count = 0;
  if (!CheckCount(&count)) return;
  SeriesSettings settings;
  SeriesOwner::Collector collect;
  if (!m_owner.prepareSetup || !m_owner.prepareSetup(settings, collect) || !collect) return;
  m_repeat = count;
  ClearRuns();
  m_all->setChecked(true);
  settings.count = m_repeat;
  settings.folder = m_owner.runFolder;
  m_sampling = true;
  m_stopAsked = false;
  m_runActive = false;
  EnableControls(false);
  struct Outcome {
    ScopeResult result;
    CollectedSetup collected;
  };
  auto out = std::make_shared<Outcome>();
  const ScopeDrive drive = m_owner.drive;
  RunDrive([collect, drive, out] { out->result = collect(drive, out->collected); },
           [this, out, settings]() mutable {
             if (m_stopAsked) return;  // the stop's completion finishes
             if (!out->result.ok) {
               m_sampling = false;
               EnableControls(true);
               if (!out->result.message.empty()) ShowMessage(out->result.message, out->result.caption);
               return;
             }
             settings.block = out->collected.block;
             settings.setup = out->collected.setup;
             settings.samplePeriodMs = out->collected.samplePeriodMs;
             RunSeries(settings);
           });
}

void CRepeatSingSampleDlg::RunSeries(const SeriesSettings& settings) {
  m_lastSetup = settings.setup;
  TakeBitSelections(settings.setup);
  m_trace->SetSampInterval(static_cast<float>(settings.samplePeriodMs));
  m_progress->setFormat(L("IDS_NewScopeView_51") + " %p%");
  m_progress->setValue(0);
  m_progress->show();
  m_sampler->SetPaused(false);
  std::shared_ptr<CRepeatSampler> sampler = m_sampler;
  PostPress(
      [this, sampler, settings](const Context& ctx) {
        sampler->SetCallbacks(
            {[this, &ctx](int running, int total) {
               ctx.Report([this, running, total] {
                 m_runActive = true;
                 m_progress->setRange(0, total);
                 m_progress->setValue(running);
               });
             },
             [this, &ctx](const SeriesRun& run) {
               ctx.Report([this, run] {
                 m_runActive = false;
                 AddRun(run, false);
               });
             },
             [this, &ctx](const std::string& text) { ctx.Report([this, text] { ShowMessage(text); }); },
             {}});
        sampler->Run(settings);
      },
      [this](bool) { SeriesEnded(); });
}

// The stop is posted; the series ends at its next step (a request in flight
// wakes) and the dialog finishes in the completion, never waiting for it.
void CRepeatSingSampleDlg::OnStop() {
  if (!m_sampling || m_stopAsked) return;
  m_stopAsked = true;
  m_sampler->SetPaused(false);
  PostStop({}, [this] {
    m_sampling = false;
    m_progress->hide();
    EnableControls(true);
    // A capture the stop ended is said to be out, once.
    if (m_runActive) ShowMessage("Sample out!");
    m_runActive = false;
  });
}

void CRepeatSingSampleDlg::SeriesEnded() {
  if (m_stopAsked) return;  // the stop's completion finishes
  m_runActive = false;
  m_sampling = false;
  m_progress->hide();
  EnableControls(true);
  emit seriesEnded(static_cast<int>(m_runs.size()));
}

void CRepeatSingSampleDlg::OnPause() {
  if (m_pause->text() == "Pause") {
    m_sampler->SetPaused(true);
    m_pause->setText("Recover");
  } else {
    m_sampler->SetPaused(false);
    m_pause->setText("Pause");
  }
}

void CRepeatSingSampleDlg::OnSelectAll(bool ticked) {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    m_list->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CRepeatSingSampleDlg::OnToolButton(int index) {
  if (m_tool >= 1 && m_tool <= 3) m_tools[static_cast<size_t>(m_tool)]->setChecked(false);
  m_tool = index;
  if (index >= 1 && index <= 3) m_tools[static_cast<size_t>(index)]->setChecked(true);
  if (!m_trace) return;
  switch (index) {
    case 0: {
      const QString start = QDir(QString::fromStdString(m_owner.runFolder)).exists()
                                ? QString::fromStdString(m_owner.runFolder)
                                : QDir::rootPath();
      const QStringList files = CFileChooser::Instance()->OpenMany(this, {}, start, ImportFilter());
      if (files.isEmpty()) return;  // cancelled: nothing happens
      std::vector<std::string> paths;
      for (const auto& f : files) paths.push_back(f.toStdString());
      LoadRuns(paths);
      return;
    }
    case 1: m_trace->SetDragZoom(1), m_trace->SetMoveType(0), m_trace->ShowTip(0); break;
    case 2: m_trace->SetDragZoom(0), m_trace->SetMoveType(3), m_trace->ShowTip(0); break;
    case 3: m_trace->SetDragZoom(0), m_trace->SetMoveType(0), m_trace->ShowTip(1); break;
    default: m_trace->SetDragZoom(0), m_trace->SetMoveType(0), m_trace->ShowTip(0); break;
  }
}

QString CRepeatSingSampleDlg::ImportFilter() const {
  return QString::fromStdString(m_owner.programName) + " Scope Files(*.csv)";
}

void CRepeatSingSampleDlg::LoadRuns(const std::vector<std::string>& paths) {
  if (paths.empty()) return ShowMessage("No file selected!");
  ClearRuns();
  const ChannelsForCodes channels =
      m_owner.channelsForCodes ? m_owner.channelsForCodes
                               : ChannelsForCodes([this](const std::array<int, 4>&) { return m_lastSetup.channels; });
  std::vector<SeriesRun> runs;
  double period = 0.125;
  const bool ok = LoadRunFiles(paths, channels, runs, &period);
  if (!runs.empty()) m_trace->SetSampInterval(static_cast<float>(period));
  for (const auto& r : runs) AddRun(r, false);
  if (!ok) ShowMessage("Load sample file failed!");
}

void CRepeatSingSampleDlg::AddRun(const SeriesRun& run, bool useNow) {
  const int curvesBefore = m_trace->GetCurveCount();
  for (int i = 0; i < m_trace->GetCurveCount(); ++i) {
    ICurveBase* c = m_trace->GetCurve(static_cast<unsigned>(i));
    c->SetColor(kOlderRunGrey);
    c->SetOwnAxis(0);
  }
  CSampleRun record;
  bool bits = false;
  for (size_t k = 0; k < 4; ++k) {
    const CChannelInfo& ch = run.setup.channels[k];
    if (ch.code == 0) continue;
    if ((k == 2 && m_bits.m_diInUse) || (k == 3 && m_bits.m_doInUse)) {
      bits = true;
      continue;
    }
    if (IsStateChannel(static_cast<int>(k), ch.code)) continue;  // bit data without a bit selection
    QString name = QString("ID:%1-%2").arg(run.number).arg(QString::fromStdString(ch.name));
    ICurveBase* curve = m_trace->CreateNewCurve(name, 0);
    if (!curve) continue;
    curve->SetLabel(name);
    curve->SetColor(kSeriesChannelColours[k]);
    curve->SetShow(1);
    curve->SetOwnAxis(1);
    for (double v : run.samples.values[k]) curve->AddValue(static_cast<float>(v));
    record.curves[k] = curve;
  }
  if (bits) m_bits.BuildRunCurves(run.number, run.samples.di, run.samples.dout);
  record.time = useNow ? static_cast<int64_t>(std::time(nullptr)) : run.time;
  m_runs.push_back(record);
  // The older runs stay grey and still until the next run: their drawing is
  // kept, and a repaint draws the newest run over it.
  m_trace->SetSteadyCurves(curvesBefore);
  // Channel 1 may be off: the longest series sets the length.
  const int n = run.Length();
  m_trace->SetCurDataLen(n);
  m_trace->SetXSampNumb(n > 0 ? n - 1 : 0);

  m_filling = true;
  auto* item = new QTreeWidgetItem({QString::number(m_runs.size()), RunTime(record.time)});
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  m_list->addTopLevelItem(item);
  m_list->setCurrentItem(item);
  m_filling = false;

  if (!m_scalesTaken) {
    for (size_t k = 0; k < 4; ++k) {
      ICurveBase* c = record.curves[k];
      if (!c) continue;
      m_trace->AutoRange(c);
      const YRangePair r = c->GetYRange();
      m_scales[k] = {r.max, r.min};
      int grid = 0;
      if (m_trace->GetYGridIndex(m_trace->GetIndex(c), grid) && grid >= 0 && grid < m_scaleBox[k]->count())
        m_scaleBox[k]->setCurrentIndex(grid);
    }
    m_scalesTaken = true;
  } else {
    for (size_t k = 0; k < 4; ++k)
      if (ICurveBase* c = record.curves[k]) {
        c->SetYRange(m_scales[k].first, m_scales[k].second);
        c->SetOrgYRange(m_scales[k].first, m_scales[k].second);
      }
  }
  Repaint();
}

void CRepeatSingSampleDlg::Repaint() { m_trace->UpdateWnd(); }

void CRepeatSingSampleDlg::ClearRuns() {
  m_trace->ClearAllData();
  m_trace->RemoveAll();
  m_trace->SetSteadyCurves(0);
  m_trace->ShowTrigInfo(0);
  m_trace->SetDragZoom(0);
  m_trace->SetMoveType(0);
  m_tools[1]->setChecked(false);
  m_tools[2]->setChecked(false);
  if (m_tool == 1 || m_tool == 2) m_tool = -1;
  m_runs.clear();
  m_bits.Clear();
  m_filling = true;
  m_list->clear();
  m_filling = false;
  m_scalesTaken = false;
  Repaint();
}

int CRepeatSingSampleDlg::ShowRun(size_t i, int show) {
  if (i >= m_runs.size()) return 0;
  for (ICurveBase* c : m_runs[i].curves)
    if (c) c->SetShow(show);
  m_bits.ShowRun(i, show);
  Repaint();
  return 1;
}

void CRepeatSingSampleDlg::HighlightRun(size_t i) {
  for (size_t r = 0; r < m_runs.size(); ++r)
    for (size_t j = 0; j < 4; ++j)
      if (ICurveBase* c = m_runs[r].curves[j]) {
        c->SetColor(r == i ? kSeriesChannelColours[j] : kOlderRunGrey);
        c->SetOwnAxis(r == i ? 1 : 0);
      }
  m_bits.HighlightRun(i);
  Repaint();
}

void CRepeatSingSampleDlg::OnScaleChanged(int channel) {
  // The list holds the plot's own divisions; one that reads as no positive
  // number leaves the scale as it is rather than collapsing it to zero.
  double division = 0;
  if (!typednum::Decimal(m_scaleBox[static_cast<size_t>(channel)]->currentText(), &division) || !(division > 0)) return;
  const float v = static_cast<float>(division);
  for (auto& run : m_runs)
    if (ICurveBase* c = run.curves[static_cast<size_t>(channel)]) m_trace->SetYRange(m_trace->GetIndex(c), v);
  Repaint();
}

void CRepeatSingSampleDlg::OnMove(int channel, bool up) {
  for (auto& run : m_runs)
    if (ICurveBase* c = run.curves[static_cast<size_t>(channel)]) {
      const YRangePair r = c->GetYRange();
      const float d = (r.max - r.min) / 10.0f;
      const float max = up ? r.max - d : r.max + d, min = up ? r.min - d : r.min + d;
      c->SetYRange(max, min);
      c->SetOrgYRange(max, min);
    }
  Repaint();
}

void CRepeatSingSampleDlg::OnShowHide(int channel) {
  QPushButton* b = m_showHide[static_cast<size_t>(channel)];
  const bool hide = b->text() == L("IDS_NewScopeView_67");
  m_bits.ShowChannel(channel, hide ? 0 : 1);
  for (auto& run : m_runs)
    if (ICurveBase* c = run.curves[static_cast<size_t>(channel)]) c->SetShow(hide ? 0 : 1);
  Repaint();
  b->setText(L(hide ? "IDS_NewScopeView_68" : "IDS_NewScopeView_69"));
}

void CRepeatSingSampleDlg::EnableControls(bool idle) {
  m_start->setEnabled(idle);
  m_stop->setEnabled(!idle);
  m_pause->setEnabled(!idle);
  m_pause->setText("Pause");
  m_count->setEnabled(idle);
  for (auto* t : m_tools) t->setEnabled(idle);
  for (auto* w : m_channelControls) w->setEnabled(idle);
  m_all->setEnabled(idle);
  m_all->setChecked(true);
}

void CRepeatSingSampleDlg::closeEvent(QCloseEvent* event) {
  OnStop();
  QDialog::closeEvent(event);
}

void CRepeatSingSampleDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

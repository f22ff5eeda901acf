#include "CMultiPreSpeedChildDialog.h"

#include "CFileChooser.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <cmath>
#include <memory>
#include <string>

#include "CBaseControlEditControl.h"
#include "CControlServices.h"
#include "CPositionTaskEditor.h"
#include "CPrompt.h"
#include "CSegmentListModel.h"
#include "CSysParam.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
const char kFilter[] = "Multi Speed Task File(*.smultitask);;All Files(*.*)";
const char* const kRampTexts[5] = {"零加减速时间", "加减速时间1", "加减速时间2", "加减速时间3", "加减速时间4"};
QStringList Numbers() {
  QStringList l;
  for (int i = 1; i <= 16; ++i) l << QString::number(i);
  return l;
}
int64_t DefaultOf(const std::string& code, int64_t fallback) {
  CDBPARAMETER rec;
  return CControlServices::Instance().FindParameter(code, rec) ? rec.DefaultValue : fallback;
}
}  // namespace

QComboBox* CMultiPreSpeedChildDialog::Combo(int id) const { return ControlAs<QComboBox>(id); }
QLineEdit* CMultiPreSpeedChildDialog::Edit(int id) const { return ControlAs<QLineEdit>(id); }

CMultiPreSpeedChildDialog::CMultiPreSpeedChildDialog(const FunctionLinks& links, QWidget* parent)
    : CTaskTableCard(links, parent) {
  bool linear = false, rotaryDirect = false;
  if (CSysParam* sys = CControlServices::Instance().Sys()) {
    linear = sys->m_nLinearDirectDrive != 0;
    rotaryDirect = sys->m_nDirectDriveRotary != 0;
  }
  m_segments = speedtask::DefaultSegments();
  for (SpeedSegment& s : m_segments) s.speed = DefaultOf(s.speedCode, 0);
  auto* top = new QGridLayout(this);
  m_model = new CSegmentListModel({U("任务"), U(linear ? "指令(mm/s)" : "指令(rpm)"), U("运行时间(s)"), U("升降速时间")}, this);
  m_model->text = [this](int row, int column) -> QString {
    const SpeedSegment& s = m_segments[static_cast<size_t>(row)];
    switch (column) {
      case 0: return QString::number(static_cast<int>(s.number));
      case 1: return QString::number(static_cast<int>(s.speed));
      case 2: return QString::asprintf("%.1f", s.runTime);
      default: return s.ramp >= 0 && s.ramp <= 4 ? U(kRampTexts[s.ramp]) : QString::number(s.ramp);
    }
  };
  m_model->inRange = [this](int row) { return m_segments[static_cast<size_t>(row)].inRange == 1; };
  auto* list = Add(IDC_LIST, new QTableView(this));
  list->setModel(m_model);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->verticalHeader()->hide();
  m_model->SetRowCount(speedtask::kSegments);
  list->setColumnWidth(0, 60);
  for (int c = 1; c < 4; ++c) list->setColumnWidth(c, 120);
  list->setMinimumSize(440, 300);
  connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
    if (i.isValid()) SelectSegment(i.row());
  });
  top->addWidget(list, 0, 0, 3, 1);

  auto* editor = new QGroupBox(U("单段任务设定"), this);
  auto* g = new QGridLayout(editor);
  auto* segment = Add(IDC_SEGMENT, new QComboBox(editor));
  segment->addItems(Numbers());
  g->addWidget(new QLabel(U("任务段"), editor), 0, 0);
  g->addWidget(segment, 0, 1);
  g->addWidget(new QLabel(U("最大运行速度"), editor), 1, 0);
  g->addWidget(Add(IDC_SPEED, new QLineEdit(QString::number(rotaryDirect ? 50 : 200), editor)), 1, 1);
  g->addWidget(Add(IDC_SPEED_RANGE, new QLabel(QString(linear ? "mm/s [1, %1]" : "rpm [1, %1]").arg(1000), editor)), 1, 2);
  g->addWidget(new QLabel(U("运行时间"), editor), 2, 0);
  g->addWidget(Add(IDC_TIME, new QLineEdit("10.0", editor)), 2, 1);
  auto* unit = Add(IDC_UNIT, new QComboBox(editor));
  unit->addItems({"s", "Min"});
  g->addWidget(unit, 2, 2);
  g->addWidget(new QLabel("[0.0, 6553.5]", editor), 2, 3);
  g->addWidget(new QLabel(U("升降速时间"), editor), 3, 0);
  auto* ramp = Add(IDC_RAMP, new QComboBox(editor));
  for (const char* t : kRampTexts) ramp->addItem(U(t));
  g->addWidget(ramp, 3, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Add(IDC_APPLY, new QPushButton(U("应用"), editor)));
  buttons->addWidget(Add(IDC_RESTORE, new QPushButton(U("恢复设定值"), editor)));
  g->addLayout(buttons, 4, 0, 1, 4);
  top->addWidget(editor, 0, 1);

  auto* run = new QGroupBox(U("运行设定"), this);
  auto* rg = new QGridLayout(run);
  auto* mode = Add(IDC_MODE, new QComboBox(run));
  mode->addItems({U("单次"), U("循环"), U("DI切换")});
  auto* end = Add(IDC_END, new QComboBox(run));
  end->addItems(Numbers());
  rg->addWidget(new QLabel(U("运行方式:"), run), 0, 0);
  rg->addWidget(mode, 0, 1);
  rg->addWidget(new QLabel(U("终止段："), run), 1, 0);
  rg->addWidget(end, 1, 1);
  top->addWidget(run, 1, 1);

  auto* tools = new QHBoxLayout;
  tools->addWidget(Add(IDC_LOAD, new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), U("从驱动器加载"), this)));
  tools->addWidget(Add(IDC_DOWNLOAD, new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), U("下载至驱动器"), this)));
  tools->addWidget(Add(IDC_OPEN, new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), U("从文件加载"), this)));
  tools->addWidget(Add(IDC_SAVE, new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), U("保存至文件"), this)));
  top->addLayout(tools, 2, 1);

  // The four ramp pairs, each in its group box.
  // The pairs start below the box's title line, whatever the font.
  auto* pairs = new QWidget(this);
  const int title = pairs->fontMetrics().height() + 8;
  pairs->setMinimumHeight(135 + title);
  top->addWidget(pairs, 3, 0, 1, 2);
  for (int k = 0; k < 4; ++k) {
    auto* box = new QGroupBox(U(kRampTexts[k + 1]), pairs);
    box->setObjectName(QString::number(6887 + k));
    box->setGeometry(10 + k * 260, 0, 250, 125 + title);
    for (int j = 0; j < 2; ++j) {
      auto* c = new CBaseControlEditControl;
      c->BindParameter(speedtask::kRampCodes[2 * k + j]);
      const QPoint at(box->geometry().left() + 15, box->geometry().top() + title + 50 * j);
      c->CreateAt(&at, pairs);
      m_ramps.push_back(c);
    }
  }
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  connect(qobject_cast<QPushButton*>(Control(IDC_APPLY)), &QPushButton::clicked, this, [this] { Apply(); });
  connect(qobject_cast<QPushButton*>(Control(IDC_RESTORE)), &QPushButton::clicked, this,
          &CMultiPreSpeedChildDialog::RestoreDefaults);
  connect(qobject_cast<QPushButton*>(Control(IDC_LOAD)), &QPushButton::clicked, this, &CMultiPreSpeedChildDialog::OnLoad);
  connect(qobject_cast<QPushButton*>(Control(IDC_DOWNLOAD)), &QPushButton::clicked, this,
          &CMultiPreSpeedChildDialog::OnDownload);
  connect(qobject_cast<QPushButton*>(Control(IDC_OPEN)), &QPushButton::clicked, this, [this] {
    const QString path = CFileChooser::Instance()->Open(this, U("打开多段预设速度配方"), QString(), U(kFilter));
    if (!path.isEmpty()) OpenFile(path);
  });
  connect(qobject_cast<QPushButton*>(Control(IDC_SAVE)), &QPushButton::clicked, this, [this] {
    QString path = CFileChooser::Instance()->Save(this, U("多段预设速度配方保存"), QString(), QString(), "smultitask",
                                                  U(kFilter));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += ".smultitask";
    SaveFile(path);
  });
  connect(segment, &QComboBox::activated, this, [this](int i) { SelectSegment(i); });
  connect(end, &QComboBox::currentIndexChanged, this, &CMultiPreSpeedChildDialog::HighlightRange);
  connect(unit, &QComboBox::currentIndexChanged, this, &CMultiPreSpeedChildDialog::UnitCaption);
  end->setCurrentIndex(0);
  unit->setCurrentIndex(0);
  HighlightRange();
  mode->setCurrentIndex(0);
  segment->setCurrentIndex(0);
  ramp->setCurrentIndex(0);
  resize(1129, 720);
}

void CMultiPreSpeedChildDialog::UnitCaption() {
  m_model->SetHeader(2, U(Combo(IDC_UNIT)->currentIndex() == 0 ? "运行时间(s)" : "运行时间(Min)"));
}

bool CMultiPreSpeedChildDialog::Apply() {
  int64_t speed = 0;
  double time = 0;
  if (!typednum::Integer(Edit(IDC_SPEED)->text(), &speed) || !typednum::Decimal(Edit(IDC_TIME)->text(), &time)) {
    Tell(typednum::NotANumberText());
    return false;
  }
  const int index = Combo(IDC_SEGMENT)->currentIndex();
  if (index < 0 || index >= static_cast<int>(m_segments.size())) return false;
  SpeedSegment& s = m_segments[static_cast<size_t>(index)];
  s.runTime = time;
  s.ramp = Combo(IDC_RAMP)->currentIndex();
  s.speed = speed;
  m_model->Redraw();
  return true;
}

void CMultiPreSpeedChildDialog::SelectSegment(int index) {
  if (index < 0 || index >= static_cast<int>(m_segments.size())) return;
  const SpeedSegment& s = m_segments[static_cast<size_t>(index)];
  Edit(IDC_SPEED)->setText(QString::number(static_cast<qlonglong>(s.speed)));
  Edit(IDC_TIME)->setText(QString::number(s.runTime, 'f', 1));
  Combo(IDC_RAMP)->setCurrentIndex(s.ramp >= 0 && s.ramp <= 4 ? s.ramp : -1);
  Combo(IDC_SEGMENT)->setCurrentIndex(static_cast<int>(s.number) - 1);
}

void CMultiPreSpeedChildDialog::HighlightRange() {
  const int e = Combo(IDC_END)->currentIndex();
  if (e < 0 || e >= 16) return;
  for (int i = 0; i < static_cast<int>(m_segments.size()); ++i) m_segments[static_cast<size_t>(i)].inRange = i <= e;
  m_model->Redraw();
}

void CMultiPreSpeedChildDialog::RestoreDefaults() {
  for (SpeedSegment& s : m_segments) {
    s.speed = DefaultOf(s.speedCode, s.speed);
    s.ramp = 0;
    s.runTime = 5.0;
  }
  m_model->Redraw();
  for (CBaseVariableControl* c : m_ramps) c->RefreshFromRecord();
  Combo(IDC_MODE)->setCurrentIndex(0);
  Combo(IDC_END)->setCurrentIndex(0);
}

QString CMultiPreSpeedChildDialog::RampFailedText(size_t ramp, bool read) const {
  const CBaseVariableControl* c = m_ramps[ramp];
  const std::string& name = c->Record().Name;
  const QString code = QString::fromStdString(c->Code());
  if (name.empty()) return read ? U("参数[%1]上传失败。").arg(code) : U("参数[%1]下载失败。").arg(code);
  return read ? U("参数[%1]上传失败。").arg(QString::fromStdString(name))
              : U("参数[%1]下载失败。").arg(QString::fromStdString(name));
}

void CMultiPreSpeedChildDialog::OnLoad() {
  // The ramp pairs and the table in one turn on the queue; the button
  // waits for them.
  struct Load {
    std::vector<std::string> codes;
    std::vector<double> ramps;
    int failedRamp = -1;
    std::vector<SpeedSegment> rows;
    speedtask::LoadResult result;
  };
  auto l = std::make_shared<Load>();
  for (CBaseVariableControl* c : m_ramps) l->codes.push_back(c->Code());
  l->rows = m_segments;
  SetEnabled(IDC_LOAD, false);
  RunDrive(
      [l, t = Target()] {
        for (size_t i = 0; i < l->codes.size(); ++i) {
          double v = 0;
          if (!CControlServices::Instance().ReadParamValue(l->codes[i], v, 10)) {
            l->failedRamp = static_cast<int>(i);
            return;
          }
          l->ramps.push_back(v);
        }
        l->result = speedtask::Load(t, l->rows);
      },
      [this, l] {
        SetEnabled(IDC_LOAD, true);
        for (size_t i = 0; i < l->ramps.size(); ++i) m_ramps[i]->SetValue(l->ramps[i]);
        if (l->failedRamp >= 0) {
          Tell(RampFailedText(static_cast<size_t>(l->failedRamp), true));
          return;
        }
        ShowLoad(l->rows, l->result);
      });
}

void CMultiPreSpeedChildDialog::ShowLoad(const std::vector<SpeedSegment>& rows, const speedtask::LoadResult& r) {
  m_segments = rows;
  auto select = [this](int id, int64_t index) {
    QComboBox* c = Combo(id);
    c->setCurrentIndex(index >= 0 && index < c->count() ? static_cast<int>(index) : -1);
  };
  if (r.modeRead) select(IDC_MODE, r.mode);
  if (r.endRead) {
    select(IDC_END, static_cast<int64_t>(r.end) - 1);
    HighlightRange();
  }
  if (r.unitRead) select(IDC_UNIT, r.unit);
  m_model->Redraw();
}

void CMultiPreSpeedChildDialog::OnDownload() {
  // The ramp values are checked against their limits before any traffic.
  struct Ramp {
    std::string code;
    double value;
  };
  auto ramps = std::make_shared<std::vector<Ramp>>();
  for (CBaseVariableControl* c : m_ramps) {
    if (c->Record().RW == 2) continue;  // read-only: nothing to write
    const double v = c->GetValue();
    std::string message;
    if (!CControlServices::Instance().CheckParamRange(c->Code(), v, message)) {
      Tell(message.empty() ? U("参数[%1]下载失败。").arg(QString::fromStdString(c->Code())) : QString::fromStdString(message));
      return;
    }
    ramps->push_back({c->Code(), v});
  }
  SetEnabled(IDC_DOWNLOAD, false);
  auto failed = std::make_shared<std::string>();
  RunDrive(
      [ramps, failed] {
        for (const Ramp& r : *ramps)
          if (!CControlServices::Instance().WriteParamValue(r.code, r.value)) {
            *failed = r.code;
            return;
          }
      },
      [this, failed] {
        if (!failed->empty()) {
          SetEnabled(IDC_DOWNLOAD, true);
          for (size_t i = 0; i < m_ramps.size(); ++i)
            if (m_ramps[i]->Code() == *failed) Tell(RampFailedText(i, false));
          return;
        }
        DownloadTable();
      });
}

void CMultiPreSpeedChildDialog::DownloadTable() {
  const speedtask::RunSettings settings{Combo(IDC_MODE)->currentIndex(), Combo(IDC_END)->currentIndex(),
                                        Combo(IDC_UNIT)->currentIndex()};
  if (const std::string m = speedtask::CheckDownload(m_segments, settings, CPositionTaskEditor::CatalogueLimits()); !m.empty()) {
    SetEnabled(IDC_DOWNLOAD, true);
    Tell(QString::fromStdString(m));
    return;
  }
  auto ok = std::make_shared<bool>(false);
  RunDrive([ok, t = Target(), rows = m_segments, settings] { *ok = speedtask::Download(t, rows, settings); },
           [this, ok] {
             SetEnabled(IDC_DOWNLOAD, true);
             Tell(U(*ok ? "下载参数成功" : "下载参数失败"));
           });
}

bool CMultiPreSpeedChildDialog::OpenFile(const QString& path) {
  int mode = 0, ramps[8] = {};
  std::vector<SpeedSegment> rows;
  const TaskFileResult r = ReadSpeedTaskFile(path.toStdString(), mode, ramps, rows);
  // A refused file changes nothing: mode, ramps, end segment and rows stay.
  if (!r.loaded) {
    Tell(U("无法读取任务文件：") + path + "\n" + QString::fromStdString(r.error));
    return false;
  }
  Combo(IDC_MODE)->setCurrentIndex(mode >= 0 && mode < 3 ? mode : -1);
  if (r.hasConfig)
    for (size_t i = 0; i < m_ramps.size(); ++i) m_ramps[i]->SetValue(ramps[i]);
  const size_t count = rows.size();
  if (count <= 16) Combo(IDC_END)->setCurrentIndex(static_cast<int>(count) - 1);
  for (size_t i = 0; i < count && i < m_segments.size(); ++i) {
    m_segments[i].ramp = rows[i].ramp;
    m_segments[i].speed = rows[i].speed;
    m_segments[i].runTime = rows[i].runTime;
    m_segments[i].inRange = 1;
  }
  HighlightRange();
  m_model->Redraw();
  return true;
}

bool CMultiPreSpeedChildDialog::SaveFile(const QString& path) {
  int ramps[8];
  for (size_t i = 0; i < 8; ++i) {
    // A ramp text that is no number is refused with its range, not saved as 0.
    const double v = m_ramps[i]->GetValue();
    if (!std::isfinite(v)) {
      std::string message;
      CControlServices::Instance().CheckParamRange(m_ramps[i]->Code(), v, message);
      Tell(message.empty() ? typednum::NotANumberText() : QString::fromStdString(message));
      return false;
    }
    ramps[i] = static_cast<int>(v);
  }
  std::string error;
  if (WriteSpeedTaskFile(path.toStdString(), Combo(IDC_MODE)->currentIndex(), ramps, m_segments,
                         Combo(IDC_END)->currentIndex(), &error))
    return true;
  Tell(U("保存任务文件失败：") + path + "\n" + QString::fromStdString(error));
  return false;
}

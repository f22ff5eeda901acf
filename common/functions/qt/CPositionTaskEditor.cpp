#include "CPositionTaskEditor.h"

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

#include "CControlServices.h"
#include "CPrompt.h"
#include "CSegmentListModel.h"
#include "ParamWindowServices.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
const char kFilter[] = "Multi Task File(*.multitask);;All Files(*.*)";
QStringList Numbers() {
  QStringList l;
  for (int i = 1; i <= 16; ++i) l << QString::number(i);
  return l;
}
}  // namespace

template <class T>
T* CPositionTaskEditor::Add(int id, T* w) {
  m_controls.insert(id, w);
  w->setObjectName(QString("c%1").arg(id));
  return w;
}

QComboBox* CPositionTaskEditor::Combo(int id) const { return qobject_cast<QComboBox*>(Control(id)); }
QLineEdit* CPositionTaskEditor::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }

int64_t CPositionTaskEditor::DefaultSpeed() const { return m_options.rotaryDirect ? 50 : 200; }

CPositionTaskEditor::CPositionTaskEditor(const Options& options, QWidget* parent)
    : QWidget(parent), m_options(options) {
  m_editor.speed = DefaultSpeed();
  m_segments = positiontask::DefaultSegments(m_editor.speed);
  auto* top = new QGridLayout(this);
  top->setContentsMargins(0, 0, 0, 0);

  m_model = new CSegmentListModel({U("任务"), U("移动距离(指令)"), U(options.linear ? "最大速度(mm/s)" : "最大速度(rpm)"),
                                   U("加减速时间(ms)"), U("等待时间(ms)")},
                                  this);
  m_model->text = [this](int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_segments.size())) return QString();
    const PositionSegment& s = m_segments[static_cast<size_t>(row)];
    const int64_t v[5] = {s.number, s.distance, s.speed, s.accTime, s.waitTime};
    return column >= 0 && column < 5 ? QString::number(static_cast<qlonglong>(v[column])) : QString();
  };
  m_model->inRange = [this](int row) { return m_segments[static_cast<size_t>(row)].inRange == 1; };
  m_model->hasIcon = [this](int row) { return m_segments[static_cast<size_t>(row)].number == m_currentSegment; };
  m_model->rowIcon = style()->standardIcon(QStyle::SP_MediaPlay);
  m_list = Add(IDC_LIST, new QTableView(this));
  m_list->setModel(m_model);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->verticalHeader()->hide();
  m_list->setShowGrid(true);
  m_list->setStyleSheet("QTableView { background: white; }");
  m_model->SetRowCount(positiontask::kSegments);
  m_list->setColumnWidth(0, 60);
  for (int c = 1; c < 5; ++c) m_list->setColumnWidth(c, 120);
  m_list->setMinimumSize(560, 300);
  connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) SelectSegment(current.row());
          });
  top->addWidget(m_list, 0, 0, 3, 1);

  auto* editor = new QGroupBox(U("单段任务设定"), this);
  m_editorGrid = new QGridLayout(editor);
  auto* segment = Add(IDC_SEGMENT, new QComboBox(editor));
  segment->addItems(Numbers());
  m_editorGrid->addWidget(new QLabel(U("任务段"), editor), 0, 0);
  m_editorGrid->addWidget(segment, 0, 1);
  struct Row {
    int id;
    const char* caption;
    int rangeId;
    const char* range;
  } rows[] = {{IDC_DISTANCE, "移动距离", 0, "指令单位 [-(2^30-1)\n, 2^30]"},
              {IDC_SPEED, "最大运行速度", IDC_SPEED_RANGE, "rpm [1, 1000]"},
              {IDC_ACC, "加减速时间", IDC_ACC_RANGE, "[0, 1000]"},
              {IDC_WAIT, "等待时间", 0, "ms [0, 10000]"}};
  int r = 1;
  for (const Row& row : rows) {
    m_editorGrid->addWidget(new QLabel(U(row.caption), editor), r, 0);
    auto* e = Add(row.id, new QLineEdit(editor));
    e->setMinimumWidth(110);
    m_editorGrid->addWidget(e, r, 1);
    auto* range = new QLabel(U(row.range), editor);
    if (row.rangeId) Add(row.rangeId, range);
    m_editorGrid->addWidget(range, r, 2);
    ++r;
  }
  auto* buttons = new QHBoxLayout;
  auto* apply = Add(IDC_APPLY, new QPushButton(U("应用"), editor));
  auto* restore = Add(IDC_RESTORE, new QPushButton(U("恢复设定值"), editor));
  buttons->addWidget(apply);
  buttons->addWidget(restore);
  m_editorGrid->addLayout(buttons, r, 0, 1, 3);
  top->addWidget(editor, 0, 1);

  auto* run = new QGroupBox(U("运行设定"), this);
  auto* rg = new QGridLayout(run);
  auto* mode = Add(IDC_MODE, new QComboBox(run));
  mode->addItems({U("单次"), U("循环")});
  auto* start = Add(IDC_START, new QComboBox(run));
  start->addItems(Numbers());
  auto* end = Add(IDC_END, new QComboBox(run));
  end->addItems(Numbers());
  auto* type = Add(IDC_TYPE, new QComboBox(run));
  type->addItems({U("相对位移指令"), U("绝对位移指令")});
  auto* startLabel = new QLabel(U("起始段："), run);
  rg->addWidget(new QLabel(U("运行方式:"), run), 0, 0);
  rg->addWidget(mode, 0, 1);
  rg->addWidget(startLabel, 1, 0);
  rg->addWidget(start, 1, 1);
  rg->addWidget(new QLabel(U("终止段："), run), 2, 0);
  rg->addWidget(end, 2, 1);
  rg->addWidget(new QLabel(U("指令类型："), run), 3, 0);
  rg->addWidget(type, 3, 1);
  // The start segment stays at segment 1: the list and its label are hidden.
  startLabel->hide();
  start->hide();
  top->addWidget(run, 1, 1);

  auto* tools = new QHBoxLayout;
  auto* load = Add(IDC_LOAD, new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), U("从驱动器加载"), this));
  tools->addWidget(load);
  if (options.files) {
    auto* open = Add(IDC_OPEN, new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), U("从文件加载"), this));
    auto* save = Add(IDC_SAVE, new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), U("保存至文件"), this));
    tools->addWidget(open);
    tools->addWidget(save);
    connect(open, &QPushButton::clicked, this, &CPositionTaskEditor::OnOpenFile);
    connect(save, &QPushButton::clicked, this, &CPositionTaskEditor::OnSaveFile);
  }
  top->addLayout(tools, 2, 1);
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(restore, &QPushButton::clicked, this, &CPositionTaskEditor::RestoreDefaults);
  connect(load, &QPushButton::clicked, this, &CPositionTaskEditor::loadRequested);
  connect(segment, &QComboBox::activated, this, [this](int i) { SelectSegment(i); });
  connect(start, &QComboBox::currentIndexChanged, this, &CPositionTaskEditor::HighlightRange);
  connect(end, &QComboBox::currentIndexChanged, this, &CPositionTaskEditor::HighlightRange);
  connect(Edit(IDC_SPEED), &QLineEdit::editingFinished, this, [this] {
    if (!TakeEditor()) return;
    UpdateAccLimit();
    ShowEditor();
  });
  connect(Edit(IDC_DISTANCE), &QLineEdit::textEdited, this, &CPositionTaskEditor::distanceEdited);

  // Opening: the first entries, segment 1 in range.
  end->setCurrentIndex(0);
  start->setCurrentIndex(0);
  mode->setCurrentIndex(0);
  segment->setCurrentIndex(0);
  type->setCurrentIndex(0);
  HighlightRange();
  SetMaxSpeed(1000);
  UpdateAccLimit();
  ShowEditor();
}

positiontask::LimitLookup CPositionTaskEditor::CatalogueLimits() {
  return [](const std::string& code, double& lo, double& hi) {
    CDBPARAMETER rec;
    if (!CControlServices::Instance().FindParameter(code, rec)) return false;
    lo = static_cast<double>(rec.Min);
    hi = static_cast<double>(rec.Max);
    return true;
  };
}

void CPositionTaskEditor::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

void CPositionTaskEditor::SetMaxSpeed(int maxSpeed) {
  m_maxSpeed = maxSpeed;
  qobject_cast<QLabel*>(Control(IDC_SPEED_RANGE))
      ->setText(QString(m_options.linear ? "mm/s [1, %1]" : "rpm [1, %1]").arg(maxSpeed));
}

void CPositionTaskEditor::SetCurrentSegment(int number) {
  if (number == m_currentSegment) return;
  m_currentSegment = number;
  m_model->Redraw();
}

bool CPositionTaskEditor::TakeEditor() {
  int64_t v[4];
  const int ids[4] = {IDC_DISTANCE, IDC_SPEED, IDC_ACC, IDC_WAIT};
  for (int i = 0; i < 4; ++i) {
    if (!typednum::Integer(Edit(ids[i])->text(), &v[i])) {
      Tell(typednum::NotAnIntegerText());
      Edit(ids[i])->setFocus();
      return false;
    }
  }
  m_editor.distance = v[0];
  m_editor.speed = v[1];
  m_editor.accTime = v[2];
  m_editor.waitTime = v[3];
  return true;
}

void CPositionTaskEditor::ShowEditor() {
  Edit(IDC_DISTANCE)->setText(QString::number(static_cast<qlonglong>(m_editor.distance)));
  Edit(IDC_SPEED)->setText(QString::number(static_cast<qlonglong>(m_editor.speed)));
  Edit(IDC_ACC)->setText(QString::number(static_cast<qlonglong>(m_editor.accTime)));
  Edit(IDC_WAIT)->setText(QString::number(static_cast<qlonglong>(m_editor.waitTime)));
}

void CPositionTaskEditor::UpdateAccLimit() {
  m_accLimit = m_options.speedFollowsRamp ? positiontask::MaxAccTime(m_editor.speed) : 65535;
  qobject_cast<QLabel*>(Control(IDC_ACC_RANGE))->setText(QString("[0, %1]").arg(m_accLimit));
  if (m_options.speedFollowsRamp && m_editor.accTime > m_accLimit) m_editor.accTime = m_accLimit;
}

bool CPositionTaskEditor::Apply() {
  if (!TakeEditor()) return false;
  if (const std::string m = positiontask::CheckEditor(m_editor, m_maxSpeed, m_accLimit); !m.empty()) {
    Tell(U(m));
    return false;
  }
  const int index = Combo(IDC_SEGMENT)->currentIndex();
  if (index < 0 || index >= static_cast<int>(m_segments.size())) return false;
  PositionSegment& s = m_segments[static_cast<size_t>(index)];
  s.distance = m_editor.distance;
  s.speed = m_editor.speed;
  s.accTime = m_editor.accTime;
  s.waitTime = m_editor.waitTime;
  emit segmentShown();
  m_model->Redraw();
  return true;
}

void CPositionTaskEditor::SelectSegment(int index) {
  if (index < 0 || index >= static_cast<int>(m_segments.size())) return;
  const PositionSegment& s = m_segments[static_cast<size_t>(index)];
  m_editor.distance = s.distance;
  m_editor.speed = s.speed;
  m_editor.accTime = s.accTime;
  m_editor.waitTime = s.waitTime;
  Combo(IDC_SEGMENT)->setCurrentIndex(static_cast<int>(s.number) - 1);
  emit segmentShown();
  ShowEditor();
}

void CPositionTaskEditor::HighlightRange() {
  const int s = Combo(IDC_START)->currentIndex(), e = Combo(IDC_END)->currentIndex();
  if (s < 0 || s >= 16 || e < 0 || e >= 16) return;
  for (int i = 0; i < static_cast<int>(m_segments.size()); ++i) m_segments[static_cast<size_t>(i)].inRange = s <= i && i <= e;
  m_model->Redraw();
}

void CPositionTaskEditor::RestoreDefaults() {
  for (PositionSegment& s : m_segments) {
    s.distance = 10000;
    s.speed = 200;
    s.accTime = 10;
    s.waitTime = 10;
  }
  m_model->Redraw();
}

positiontask::RunSettings CPositionTaskEditor::Settings() const {
  return {Combo(IDC_MODE)->currentIndex(), Combo(IDC_START)->currentIndex(), Combo(IDC_END)->currentIndex(),
          Combo(IDC_TYPE)->currentIndex()};
}

void CPositionTaskEditor::ShowLoad(const positiontask::LoadResult& r) {
  auto select = [this](int id, uint32_t value) {
    QComboBox* c = Combo(id);
    c->setCurrentIndex(value < static_cast<uint32_t>(c->count()) ? static_cast<int>(value) : -1);
  };
  if (r.modeRead) select(IDC_MODE, r.mode);
  if (r.startRead) select(IDC_START, r.start);
  if (r.countRead) {
    const int start = Combo(IDC_START)->currentIndex();
    const int64_t end = static_cast<int64_t>(start) + r.count - 1;
    Combo(IDC_END)->setCurrentIndex(start >= 0 && end >= 0 && end < 16 ? static_cast<int>(end) : -1);
    HighlightRange();
  }
  if (r.commandTypeRead) select(IDC_TYPE, r.commandType);
  m_model->Redraw();
}

void CPositionTaskEditor::SetRunControlsEnabled(bool on) {
  for (int id : {IDC_APPLY, IDC_LOAD, IDC_RESTORE, IDC_TYPE, IDC_END, IDC_MODE, IDC_START})
    if (QWidget* w = Control(id)) w->setEnabled(on);
}

void CPositionTaskEditor::OnOpenFile() {
  const QString path = ParamWindowServices::Instance().openFile(this, QString(), QString(), U(kFilter));
  if (!path.isEmpty()) OpenFile(path);
}

void CPositionTaskEditor::OnSaveFile() {
  QString path = ParamWindowServices::Instance().saveFile(this, QString(), QString(), "multitask", U(kFilter));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".multitask";
  SaveFile(path);
}

bool CPositionTaskEditor::OpenFile(const QString& path) {
  int mode = 0, type = 0;
  std::vector<PositionSegment> rows;
  const TaskFileResult r = ReadTaskFile(path.toStdString(), mode, type, rows);
  // A refused file changes nothing: mode, command type, end segment and rows stay.
  if (!r.loaded) {
    Tell(U("无法读取任务文件：") + path + "\n" + U(r.error));
    return false;
  }
  Combo(IDC_MODE)->setCurrentIndex(mode >= 0 && mode < 2 ? mode : -1);
  Combo(IDC_TYPE)->setCurrentIndex(type >= 0 && type < 2 ? type : -1);
  const size_t count = rows.size();
  if (count <= 16) Combo(IDC_END)->setCurrentIndex(static_cast<int>(count) - 1);
  for (size_t i = 0; i < count && i < m_segments.size(); ++i) {
    m_segments[i].distance = rows[i].distance;
    m_segments[i].speed = rows[i].speed;
    m_segments[i].accTime = rows[i].accTime;
    m_segments[i].waitTime = rows[i].waitTime;
  }
  HighlightRange();
  m_model->Redraw();
  return true;
}

bool CPositionTaskEditor::SaveFile(const QString& path) {
  std::string error;
  if (WriteTaskFile(path.toStdString(), Combo(IDC_MODE)->currentIndex(), Combo(IDC_TYPE)->currentIndex(), m_segments,
                    Combo(IDC_END)->currentIndex(), &error))
    return true;
  Tell(U("保存任务文件失败：") + path + "\n" + U(error));
  return false;
}

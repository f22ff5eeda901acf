#include "CGantryTuneSettingChildDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "CGantryListCtrl.h"
#include "CGantryPositionJogDlg.h"
#include "CInterfaceModbusRtu.h"
#include "CParamTarget.h"
#include "GantryLink.h"
#include "GantryParamRows.h"
#include "WindowPlacement.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
constexpr uint16_t kResponseLevel = 0x1A01;
const int kSimpleIds[] = {CGantryTuneSettingChildDlg::IDC_LEVEL_LABEL, CGantryTuneSettingChildDlg::IDC_LEVEL,
                          CGantryTuneSettingChildDlg::IDC_LEVEL_DOWN,  CGantryTuneSettingChildDlg::IDC_LEVEL_UP,
                          CGantryTuneSettingChildDlg::IDC_LEVEL_SET,   CGantryTuneSettingChildDlg::IDC_SLIDER,
                          CGantryTuneSettingChildDlg::IDC_GAIN,        CGantryTuneSettingChildDlg::IDC_DERIVATIVE,
                          CGantryTuneSettingChildDlg::IDC_GAIN_READ,   CGantryTuneSettingChildDlg::IDC_GAIN_WRITE,
                          6909, 6914, 6910, 6915};
const int kExpertIds[] = {CGantryTuneSettingChildDlg::IDC_GROUP,       CGantryTuneSettingChildDlg::IDC_LIST,
                          CGantryTuneSettingChildDlg::IDC_COUPLED,     CGantryTuneSettingChildDlg::IDC_READ,
                          CGantryTuneSettingChildDlg::IDC_WRITE_MASTER, CGantryTuneSettingChildDlg::IDC_WRITE_SLAVE,
                          CGantryTuneSettingChildDlg::IDC_ALL};
}  // namespace

CGantryTuneSettingChildDlg::CGantryTuneSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                                                       QWidget* parent)
    : CGantryPage(std::move(link), parent), m_context(context) {
  m_groups = gantryini::Load(context.gantryIniPath.empty() ? gantryini::DefaultPath() : context.gantryIniPath);
  CParamTarget* cat = m_link.Catalogue();
  m_linear = cat && cat->LinearDirectDrive() != 0;

  auto* top = new QVBoxLayout(this);
  auto* modes = new QHBoxLayout;
  modes->addWidget(Add(IDC_SIMPLE, new QRadioButton(U("简易模式"), this)));
  modes->addWidget(Add(IDC_EXPERT, new QRadioButton(U("专家模式"), this)));
  modes->addSpacing(30);
  modes->addWidget(Add(IDC_LOCAL, new QRadioButton(U("本地指令"), this)));
  modes->addWidget(Add(IDC_HOST, new QRadioButton(U("上位机指令"), this)));
  modes->addWidget(Add(IDC_TRAJECTORY, new QPushButton(U("轨迹运行"), this)));
  modes->addStretch();
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(ControlAs<QRadioButton>(IDC_SIMPLE));
  modeGroup->addButton(ControlAs<QRadioButton>(IDC_EXPERT));
  auto* sourceGroup = new QButtonGroup(this);
  sourceGroup->addButton(ControlAs<QRadioButton>(IDC_LOCAL));
  sourceGroup->addButton(ControlAs<QRadioButton>(IDC_HOST));
  top->addLayout(modes);

  // Simple mode.
  auto* simple = new QGridLayout;
  simple->addWidget(Add(IDC_LEVEL_LABEL, new QLabel(U("响应等级设定"), this)), 0, 0);
  simple->addWidget(Add(IDC_LEVEL_DOWN, new QPushButton("-", this)), 0, 1);
  simple->addWidget(Add(IDC_LEVEL, new QLineEdit(QString::number(m_nLevel), this)), 0, 2);
  simple->addWidget(Add(IDC_LEVEL_UP, new QPushButton("+", this)), 0, 3);
  simple->addWidget(Add(IDC_LEVEL_SET, new QPushButton(U("设定"), this)), 0, 4);
  m_slider = Add(IDC_SLIDER, new QSlider(Qt::Horizontal, this));
  m_slider->setRange(0, 40);
  m_slider->setTickInterval(4);
  m_slider->setTickPosition(QSlider::TicksBelow);
  m_slider->setValue(m_nLevel);
  simple->addWidget(m_slider, 1, 0, 1, 5);
  simple->addWidget(Add(6909, new QLabel(U("同步位置增益"), this)), 2, 0);
  simple->addWidget(Add(IDC_GAIN, new QLineEdit("0.0", this)), 2, 1, 1, 2);
  simple->addWidget(Add(6914, new QLabel("Hz[0.00,655.35]", this)), 2, 3);
  simple->addWidget(Add(6910, new QLabel(U("同步位置微分"), this)), 3, 0);
  simple->addWidget(Add(IDC_DERIVATIVE, new QLineEdit("0.0", this)), 3, 1, 1, 2);
  simple->addWidget(Add(6915, new QLabel("Hz[0.00,655.35]", this)), 3, 3);
  simple->addWidget(Add(IDC_GAIN_READ, new QPushButton(U("读取"), this)), 4, 1);
  simple->addWidget(Add(IDC_GAIN_WRITE, new QPushButton(U("写入"), this)), 4, 2);
  top->addLayout(simple);

  // Expert mode.
  auto* expert = new QHBoxLayout;
  expert->addWidget(Add(IDC_GROUP, new QComboBox(this)));
  expert->addWidget(Add(IDC_COUPLED, new QCheckBox(U("主从耦合编辑"), this)));
  expert->addWidget(Add(IDC_ALL, new QCheckBox(U("全选"), this)));
  expert->addStretch();
  expert->addWidget(Add(IDC_READ, new QPushButton(U("读取勾选项(主从)"), this)));
  expert->addWidget(Add(IDC_WRITE_MASTER, new QPushButton(U("写入勾选项（主）"), this)));
  expert->addWidget(Add(IDC_WRITE_SLAVE, new QPushButton(U("写入勾选项（从）"), this)));
  top->addLayout(expert);
  m_list = Add(IDC_LIST, new CGantryListCtrl(this));
  m_list->SetOwner(this);
  gantryrows::SetupList(m_list, 60, true);
  top->addWidget(m_list, 1);
  top->addStretch();

  auto* group = ControlAs<QComboBox>(IDC_GROUP);
  group->addItem("ALL", -1);
  for (size_t i = 0; i < m_groups.size(); ++i) group->addItem(U(m_groups[i].name), static_cast<int>(i));
  group->setCurrentIndex(0);
  connect(group, &QComboBox::activated, this, &CGantryTuneSettingChildDlg::OnGroup);
  for (int id : {IDC_SIMPLE, IDC_EXPERT, IDC_LOCAL, IDC_HOST})
    connect(ControlAs<QRadioButton>(id), &QRadioButton::clicked, this, &CGantryTuneSettingChildDlg::OnMode);
  connect(ControlAs<QCheckBox>(IDC_ALL), &QCheckBox::clicked, this, &CGantryTuneSettingChildDlg::OnSelectAll);
  connect(ControlAs<QPushButton>(IDC_READ), &QPushButton::clicked, this, &CGantryTuneSettingChildDlg::OnReadTicked);
  connect(ControlAs<QPushButton>(IDC_WRITE_MASTER), &QPushButton::clicked, this, [this] { OnWriteTicked(true); });
  connect(ControlAs<QPushButton>(IDC_WRITE_SLAVE), &QPushButton::clicked, this, [this] { OnWriteTicked(false); });
  connect(ControlAs<QPushButton>(IDC_LEVEL_UP), &QPushButton::clicked, this, [this] { OnLevelStep(1); });
  connect(ControlAs<QPushButton>(IDC_LEVEL_DOWN), &QPushButton::clicked, this, [this] { OnLevelStep(-1); });
  connect(ControlAs<QPushButton>(IDC_LEVEL_SET), &QPushButton::clicked, this, &CGantryTuneSettingChildDlg::OnLevelSet);
  connect(ControlAs<QPushButton>(IDC_GAIN_READ), &QPushButton::clicked, this, &CGantryTuneSettingChildDlg::OnGainsRead);
  connect(ControlAs<QPushButton>(IDC_GAIN_WRITE), &QPushButton::clicked, this, &CGantryTuneSettingChildDlg::OnGainsWrite);
  connect(ControlAs<QPushButton>(IDC_TRAJECTORY), &QPushButton::clicked, this, &CGantryTuneSettingChildDlg::OnTrajectory);
  connect(m_list, &QTableWidget::cellClicked, this, &CGantryTuneSettingChildDlg::OnListClicked);

  OnGroup(0);
  ControlAs<QRadioButton>(IDC_LOCAL)->setChecked(true);
  ControlAs<QCheckBox>(IDC_COUPLED)->setChecked(true);
  ControlAs<QRadioButton>(IDC_SIMPLE)->setChecked(true);
  OnMode();
}

CGantryTuneSettingChildDlg::~CGantryTuneSettingChildDlg() {
  m_rows.clear();
  delete m_jog.data();
}

void CGantryTuneSettingChildDlg::OnGroup(int index) {
  m_rows.clear();
  const int g = ControlAs<QComboBox>(IDC_GROUP)->itemData(index).toInt();
  CParamTarget* cat = m_link.Catalogue();
  for (size_t i = 0; i < m_groups.size(); ++i) {
    if (g >= 0 && static_cast<int>(i) != g) continue;
    for (GantrySettingParam& p : m_groups[i].params) {
      CDBPARAMETER rec;
      if (!cat || !cat->FindParameter(p.code, rec)) continue;
      if (std::any_of(m_rows.begin(), m_rows.end(), [&](const GantrySettingParam* r) { return r->code == p.code; }))
        continue;
      p.masterValue = p.slaveValue = rec.DefaultValue;
      m_rows.push_back(&p);
    }
  }
  ShowRows();
}

void CGantryTuneSettingChildDlg::ShowRows() {
  m_list->setRowCount(static_cast<int>(m_rows.size()));
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const GantrySettingParam* p = m_rows[i];
    gantryrows::ShowRow(m_list, static_cast<int>(i), p->code, p->masterValue, p->slaveValue, p->ticked != 0,
                        m_link.Catalogue(), m_linear, false, true);
  }
}

void CGantryTuneSettingChildDlg::SetParamValue(int row, int column, int64_t raw) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  GantrySettingParam* p = m_rows[static_cast<size_t>(row)];
  const bool coupled = ControlAs<QCheckBox>(IDC_COUPLED)->isChecked();
  if (column == 3 || coupled) p->masterValue = raw;
  if (column == 4 || coupled) p->slaveValue = raw;
  ShowRows();
}

void CGantryTuneSettingChildDlg::OnListClicked(int row, int column) {
  if (column != 0 || row < 0 || row >= static_cast<int>(m_rows.size())) return;
  m_rows[static_cast<size_t>(row)]->ticked = m_rows[static_cast<size_t>(row)]->ticked ? 0 : 1;
  ShowRows();
}

void CGantryTuneSettingChildDlg::OnSelectAll() {
  const bool on = ControlAs<QCheckBox>(IDC_ALL)->isChecked();
  for (GantrySettingParam* p : m_rows) p->ticked = on ? 1 : 0;
  ShowRows();
}

void CGantryTuneSettingChildDlg::OnMode() {
  const bool simple = ControlAs<QRadioButton>(IDC_SIMPLE)->isChecked();
  for (int id : kSimpleIds) Control(id)->setVisible(simple);
  for (int id : kExpertIds) Control(id)->setVisible(!simple);
  SetEnabled(IDC_TRAJECTORY, ControlAs<QRadioButton>(IDC_LOCAL)->isChecked());
}

void CGantryTuneSettingChildDlg::OnReadTicked() {
  auto rows = std::make_shared<std::vector<GantrySettingParam>>();
  for (const GantrySettingParam* p : m_rows) rows->push_back(*p);
  // No in-place edit meanwhile: the values read replace the rows' values.
  RunDriveFrom(
      {IDC_READ, IDC_LIST},
      [link = m_linkHold, rows] {
        CParamTarget* cat = link->Catalogue();
        link->Unlock(GantryLink::kMaster);
        link->Unlock(GantryLink::kSlave);
        for (GantrySettingParam& r : *rows) {
          CDBPARAMETER p;
          if (!r.ticked || !cat || !cat->FindParameter(r.code, p)) continue;
          double v = 0;
          if (link->ReadParamValue(r.code, v, 10)) r.masterValue = p.ValueToRaw(v);
          if (link->ReadSlaveParamValue(r.code, v, 10)) r.slaveValue = p.ValueToRaw(v);
        }
      },
      [this, rows] {
        // The values go to their parameters, also when another group shows now.
        for (const GantrySettingParam& r : *rows)
          for (CGroupGantry& g : m_groups)
            for (GantrySettingParam& p : g.params)
              if (p.code == r.code) {
                p.masterValue = r.masterValue;
                p.slaveValue = r.slaveValue;
              }
        ShowRows();
      });
}

void CGantryTuneSettingChildDlg::OnWriteTicked(bool master) {
  std::vector<GantrySettingParam> rows;
  for (const GantrySettingParam* p : m_rows) rows.push_back(*p);
  struct Written {
    int count = 0;
    std::string failed;
  };
  auto w = std::make_shared<Written>();
  RunDriveFrom(
      master ? IDC_WRITE_MASTER : IDC_WRITE_SLAVE,
      [link = m_linkHold, master, rows, w] {
        CParamTarget* cat = link->Catalogue();
        link->Unlock(master);
        for (const GantrySettingParam& r : rows) {
          CDBPARAMETER p;
          if (!r.ticked || !cat || !cat->FindParameter(r.code, p)) continue;
          if (link->WriteAxisParamValue(r.code, master, p.RawToValue(master ? r.masterValue : r.slaveValue))) ++w->count;
          else if (w->failed.empty()) w->failed = p.Name.empty() ? r.code : p.Name;
        }
      },
      [this, w] {
        // The user sees what the write did: done, the first parameter that
        // failed, or that nothing was ticked.
        if (!w->failed.empty()) Tell(QStringLiteral("参数[%1]下载失败。").arg(QString::fromStdString(w->failed)));
        else if (w->count == 0) Tell(QStringLiteral("请勾选要写入的参数。"));
        else Tell(QStringLiteral("写入成功"));
      });
}

void CGantryTuneSettingChildDlg::OnLevelStep(int delta) {
  m_nLevel = std::clamp(m_nLevel + delta, 0, 40);
  m_slider->setValue(m_nLevel);
  SetText(IDC_LEVEL, QString::number(m_nLevel));
}

void CGantryTuneSettingChildDlg::OnLevelSet() {
  int64_t level = 0;
  if (!IntegerOf(IDC_LEVEL, level)) return;
  m_nLevel = static_cast<int>(level);
  auto ok = std::make_shared<bool>(false);
  RunDriveFrom(
      IDC_LEVEL_SET,
      [link = m_linkHold, level, ok] {
        *ok = link->Master()->WriteRegister16(kResponseLevel, static_cast<uint32_t>(level), 10) &&
              link->WriteSlaveRegister(10, kResponseLevel, static_cast<uint32_t>(level));
      },
      [this, ok] { Tell(*ok ? U("响应等级更新成功！") : U("响应等级更新失败！")); });
}

void CGantryTuneSettingChildDlg::OnGainsRead() {
  struct Gains {
    double gain = 0, derivative = 0;
    bool gainOk = false, derivativeOk = false;
  };
  auto g = std::make_shared<Gains>();
  // The two fields take no typing before the values are in; a failed read
  // leaves both as they were, with its message.
  RunDriveFrom(
      {IDC_GAIN_READ, IDC_GAIN, IDC_DERIVATIVE},
      [link = m_linkHold, g] {
        g->gainOk = link->ReadParamValue("P2234", g->gain, 10);
        if (g->gainOk) g->derivativeOk = link->ReadParamValue("P2235", g->derivative, 10);
      },
      [this, g] {
        if (!g->gainOk) return Tell(U("读取龙门同步增益参数失败，请检查通信是否正常"));
        if (!g->derivativeOk) return Tell(U("读取龙门同步增益微分失败，请检查通信是否正常"));
        SetText(IDC_GAIN, QString::number(g->gain, 'f', 1));
        SetText(IDC_DERIVATIVE, QString::number(g->derivative, 'f', 1));
      });
}

void CGantryTuneSettingChildDlg::OnGainsWrite() {
  double gain = 0, derivative = 0;
  if (!NumberOf(IDC_GAIN, gain) || !NumberOf(IDC_DERIVATIVE, derivative)) return;
  auto error = std::make_shared<std::string>();
  RunDriveFrom(
      IDC_GAIN_WRITE,
      [link = m_linkHold, gain, derivative, error] {
        if (link->WriteParamBothAxes(*error, gain, "P2234")) link->WriteParamBothAxes(*error, derivative, "P2235");
      },
      [this, error] { Tell(error->empty() ? QStringLiteral("写入成功") : QString::fromStdString(*error)); });
}

void CGantryTuneSettingChildDlg::OnTrajectory() {
  if (m_jog && !m_jog->isVisible()) {
    delete m_jog.data();
    m_jog = nullptr;
  }
  if (!m_jog) {
    m_jog = new CGantryPositionJogDlg(m_linkHold, m_pHost, m_context.masterMotion, this);
    m_jog->setWindowFlag(Qt::Window);
  }
  placement::ShowCentred(m_jog, window());
}

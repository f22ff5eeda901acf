#include "CNewTrigerDlg.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdio>

#include "CDBPARAMETER.h"
#include "common/link/CInterfaceModbusRtu.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString Lang(const std::string& key) { return QString::fromStdString(GetLangString(key)); }

// What the dialog remembers for the rest of the run (positions in its lists).
struct Remembered {
  int objA = 0, condA = 0, objB = 0, condB = 0, logic = 0;
  double levelA = 0, levelB = 0;
  int percent = 30;
};
Remembered& Memory() {
  static Remembered r;
  return r;
}

int Decimals(double scale) { return std::abs(static_cast<int>(std::trunc(std::log10(scale)))); }

QString Number(double v, int d) {
  char text[64];
  std::snprintf(text, sizeof text, "%1.*f", d, v);
  return QString::fromLatin1(text);
}
}  // namespace

void CNewTrigerDlg::ResetRemembered() { Memory() = Remembered{}; }

std::string CNewTrigerDlg::FormatTriggerLevelRange(const TrigerObj& c) {
  const int d = Decimals(c.scale);
  return ("[" + Number(c.minimum * c.scale, d) + ", " + Number(c.maximum * c.scale, d) + "]").toStdString();
}

int32_t CNewTrigerDlg::LevelToRaw(double level, double scale) {
  const int d = Decimals(scale);
  const auto raw = static_cast<int64_t>(level * std::pow(10.0, d));
  return static_cast<int32_t>(static_cast<uint32_t>(raw & 0xFFFFFFFF));
}

CNewTrigerDlg::CNewTrigerDlg(const ScopeWindowContext& context, const std::vector<TrigerObj>& levels, uint32_t depth,
                             bool reset, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_context(context), m_levels(levels), m_depth(depth) {
  setObjectName("IDD_179");
  setWindowTitle(U("触发设置"));
  if (reset) ResetRemembered();

  auto* grid = new QGridLayout(this);
  auto group = [&](int t) {
    auto* g = new QGroupBox(U(t == 0 ? "触发A" : "触发B"));
    g->setObjectName(QString("c%1").arg(t == 0 ? 1509 : 1514));
    auto* l = new QGridLayout(g);
    auto* obj = new QComboBox;
    auto* cond = new QComboBox;
    auto* level = new QLineEdit("0");
    auto* range = new QLabel("[-, -]");
    const int base = t == 0 ? 1036 : 1040;
    obj->setObjectName(QString("c%1").arg(base));
    cond->setObjectName(QString("c%1").arg(base + 1));
    Add(base + 2, level);
    range->setObjectName(QString("c%1").arg(base + 3));
    level->setValidator(new QDoubleValidator(level));
    obj->setMinimumWidth(200);
    l->addWidget(new QLabel(U("触发对象")), 0, 0);
    l->addWidget(obj, 0, 1, 1, 2);
    l->addWidget(new QLabel(U("触发条件")), 1, 0);
    l->addWidget(cond, 1, 1, 1, 2);
    l->addWidget(new QLabel(U("触发水平")), 2, 0);
    l->addWidget(level, 2, 1);
    l->addWidget(range, 2, 2);
    (t == 0 ? m_objA : m_objB) = obj;
    (t == 0 ? m_condA : m_condB) = cond;
    (t == 0 ? m_levelA : m_levelB) = level;
    (t == 0 ? m_rangeA : m_rangeB) = range;
    grid->addWidget(g, 0, t);
  };
  group(0);
  group(1);
  m_logic = new QComboBox;
  m_logic->setObjectName("c1045");
  m_percent = new QLineEdit;
  Add(1044, m_percent);
  m_percent->setValidator(new QIntValidator(0, 100, m_percent));
  grid->addWidget(new QLabel(U("触发条件")), 1, 0, Qt::AlignRight);
  grid->addWidget(m_logic, 1, 1);
  grid->addWidget(new QLabel(U("预触发位置(%)")), 2, 0, Qt::AlignRight);
  grid->addWidget(m_percent, 2, 1);
  auto* ok = new QPushButton(U("确 定"));
  ok->setObjectName("c1");
  auto* cancel = new QPushButton(U("取 消"));
  cancel->setObjectName("c2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, &CNewTrigerDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CNewTrigerDlg::reject);

  BuildTriggerObjectList();
  for (QComboBox* list : {m_objA, m_objB})
    for (const CTrigerObject& o : m_objects) list->addItem(QString::fromStdString(o.name));
  const Remembered r = Memory();
  m_objA->setCurrentIndex(r.objA < m_objA->count() ? r.objA : 0);
  OnTriggerAObjectChanged();
  m_objB->setCurrentIndex(r.objB < m_objB->count() ? r.objB : 0);
  OnTriggerBObjectChanged();
  if (r.condA < m_condA->count()) m_condA->setCurrentIndex(r.condA);
  if (r.condB < m_condB->count()) m_condB->setCurrentIndex(r.condB);
  if (r.logic < m_logic->count()) m_logic->setCurrentIndex(r.logic);
  m_levelA->setText(QString::number(r.levelA));
  m_levelB->setText(QString::number(r.levelB));
  m_percent->setText(QString::number(m_percent->isEnabled() ? r.percent : 0));
  connect(m_objA, &QComboBox::currentIndexChanged, this, &CNewTrigerDlg::OnTriggerAObjectChanged);
  connect(m_objB, &QComboBox::currentIndexChanged, this, &CNewTrigerDlg::OnTriggerBObjectChanged);
}

CNewTrigerDlg::~CNewTrigerDlg() = default;

// None, the level channels, DI1-7 with HDI1-2 (16-24) and DO1-5 (32-36).
void CNewTrigerDlg::BuildTriggerObjectList() {
  m_objects.clear();
  m_objects.push_back({0, 0, 0, GetLangString("IDS_NewTrigerDlg_1")});
  for (const TrigerObj& t : m_levels) m_objects.push_back({t.code, 0, 1, t.name});
  std::vector<std::string> di(9), dout(5);
  const size_t first = m_objects.size();
  if (m_context.drive.connected()) {
    // The pins at once, their functions when read.
    for (int n = 1; n <= 9; ++n) di[size_t(n - 1)] = (n <= 7 ? "DI" + std::to_string(n) : "HDI" + std::to_string(n - 7)) + ": ";
    for (int k = 1; k <= 5; ++k) dout[size_t(k - 1)] = "DO" + std::to_string(k) + ": ";
    struct Names {
      std::vector<std::string> di = std::vector<std::string>(9), dout = std::vector<std::string>(5);
    };
    auto names = std::make_shared<Names>();
    const ScopeWindowContext c = m_context;
    RunDrive(
        [names, c] {
          CDBPARAMETER diList, doList;
          const bool haveDi = c.findParameter("P0314", diList);
          const bool haveDo = c.findParameter("P0320", doList);
          // A failed read keeps the value of the read before it.
          uint32_t value = 0;
          for (int n = 1; n <= 9; ++n) {
            if (c.drive.access) c.drive.access->ReadRegister16(uint16_t(0x0300 + 2 * (n - 1)), value, 10);
            char text[256];
            const std::string f = haveDi ? diList.RawToDisplayText(int64_t(value & 0xFFFF)) : std::string();
            std::snprintf(text, sizeof text, n <= 7 ? "DI%d: %s" : "HDI%d: %s", n <= 7 ? n : n - 7, f.c_str());
            names->di[size_t(n - 1)] = text;
          }
          value = 0;
          for (int k = 1; k <= 5; ++k) {
            if (c.drive.access) c.drive.access->ReadRegister16(uint16_t(0x0314 + 2 * (k - 1)), value, 10);
            char text[256];
            const std::string f = haveDo ? doList.RawToDisplayText(int64_t(value & 0xFFFF)) : std::string();
            std::snprintf(text, sizeof text, "DO%d: %s", k, f.c_str());
            names->dout[size_t(k - 1)] = text;
          }
        },
        [this, names, first] {
          for (size_t i = 0; i < 14; ++i) {
            const std::string& name = i < 9 ? names->di[i] : names->dout[i - 9];
            if (first + i >= m_objects.size()) break;
            m_objects[first + i].name = name;
            for (QComboBox* list : {m_objA, m_objB})
              if (int(first + i) < list->count()) list->setItemText(int(first + i), QString::fromStdString(name));
          }
          m_labelled = true;
        });
  } else {
    for (int n = 1; n <= 9; ++n) di[size_t(n - 1)] = FormatLangText(GetLangString("IDS_NewTrigerDlg_2"), {n});
    for (int k = 1; k <= 5; ++k) dout[size_t(k - 1)] = FormatLangText(GetLangString("IDS_NewTrigerDlg_3"), {k});
    m_labelled = true;
  }
  for (int n = 0; n < 9; ++n) m_objects.push_back({16 + n, 1, 0, di[size_t(n)]});
  for (int k = 0; k < 5; ++k) m_objects.push_back({32 + k, 1, 0, dout[size_t(k)]});
}

// Both lists hold the objects in list order, so the position finds the
// object even where two entries read alike.
const CTrigerObject* CNewTrigerDlg::ObjectAt(int index) const {
  if (index < 0 || size_t(index) >= m_objects.size()) return nullptr;
  return &m_objects[size_t(index)];
}

const TrigerObj* CNewTrigerDlg::FindLevelChannel(const std::string& name) const {
  if (m_levels.empty()) return nullptr;
  for (const TrigerObj& t : m_levels)
    if (t.name == name) return &t;
  return &m_levels.back();
}

void CNewTrigerDlg::FillConditions(QComboBox* list, int kind, int firstKey) {
  list->clear();
  const int first = firstKey + (kind == 1 ? 5 : 0);
  for (int i = 0; i < 5; ++i) list->addItem(Lang("IDS_NewTrigerDlg_" + std::to_string(first + i)));
  list->setCurrentIndex(0);
}

void CNewTrigerDlg::OnTriggerAObjectChanged() {
  const bool none = m_objA->currentIndex() <= 0;
  if (!none) {
    m_condA->setEnabled(true);
    m_logic->setEnabled(true);
    m_percent->setEnabled(true);
    m_objB->setEnabled(true);
    m_logic->clear();
    m_logic->addItem("A");
    if (m_objB->currentIndex() > 0) {
      m_logic->addItem(U("A且B"));
      m_logic->addItem(U("A或者B"));
    }
    m_logic->setCurrentIndex(0);
  } else {
    m_condA->setEnabled(false);
    if (m_logic->count() == 0) m_logic->addItem("A");
    m_logic->setCurrentIndex(0);
    m_logic->setEnabled(false);
    m_percent->setText("0");
    m_percent->setEnabled(false);
    {
      const QSignalBlocker block(m_objB);
      m_objB->setCurrentIndex(0);
    }
    m_objB->setEnabled(false);
    if (m_condB->count()) m_condB->setCurrentIndex(0);
    m_condB->setEnabled(false);
    m_levelB->setText("0");
    m_levelB->setEnabled(false);
    m_rangeB->setText("[-, -]");
  }
  const CTrigerObject* o = ObjectAt(m_objA->currentIndex());
  if (!o) return;
  FillConditions(m_condA, o->kind, 8);
  if (o->hasLevel) {
    m_levelA->setEnabled(true);
    if (const TrigerObj* t = FindLevelChannel(o->name)) m_rangeA->setText(QString::fromStdString(FormatTriggerLevelRange(*t)));
  } else {
    m_levelA->setText("0");
    m_levelA->setEnabled(false);
  }
}

void CNewTrigerDlg::OnTriggerBObjectChanged() {
  const bool none = m_objB->currentIndex() <= 0;
  if (!none) m_condB->setEnabled(true);
  if (const CTrigerObject* o = ObjectAt(m_objB->currentIndex())) {
    FillConditions(m_condB, o->kind, 20);
    if (o->hasLevel) {
      m_levelB->setEnabled(true);
      if (const TrigerObj* t = FindLevelChannel(o->name))
        m_rangeB->setText(QString::fromStdString(FormatTriggerLevelRange(*t)));
    } else {
      m_levelB->setText("0");
      m_levelB->setEnabled(false);
    }
  }
  m_logic->clear();
  m_logic->addItem("A");
  if (!none) {
    m_condB->setEnabled(true);
    m_logic->addItem(U("A且B"));
    m_logic->addItem(U("A或者B"));
  } else {
    m_condB->setEnabled(false);
  }
  m_logic->setCurrentIndex(0);
}

// One trigger's word and raw level; false (with the message shown) when
// its level lies outside the channel's range.
bool CNewTrigerDlg::TriggerResult(int t, int32_t& word, int32_t& level) {
  QComboBox* obj = ObjectList(t);
  word = level = 0;
  if (obj->currentIndex() < 1) return true;
  const CTrigerObject* o = ObjectAt(obj->currentIndex());
  if (!o) return true;
  word = ((o->code << 8) | ConditionList(t)->currentIndex()) & 0xFFFF;
  if (!o->hasLevel) return true;
  const TrigerObj* c = FindLevelChannel(o->name);
  if (!c) return true;
  double v = 0;
  if (!NumberOf(t == 0 ? 1038 : 1042, v)) return false;
  if (v < c->minimum * c->scale || v > c->maximum * c->scale) {
    char text[512];
    std::snprintf(text, sizeof text, "%s超出范围%s.", c->name.c_str(), FormatTriggerLevelRange(*c).c_str());
    Tell(QString::fromUtf8(text));
    return false;
  }
  level = LevelToRaw(v, c->scale);
  return true;
}

void CNewTrigerDlg::accept() {
  int64_t percent = 0;
  if (!IntegerOf(1044, percent, 0, 100)) return;
  std::array<int32_t, 6> r{};
  if (!TriggerResult(0, r[0], r[1])) return;
  if (!TriggerResult(1, r[2], r[3])) return;
  r[4] = m_logic->currentIndex() & 0xFFFF;
  r[5] = static_cast<int32_t>((m_depth * static_cast<uint32_t>(percent) / 100) & 0xFFFF);
  m_results = r;
  // A level of an unused source is remembered only when it is a number.
  double levelA = 0, levelB = 0;
  typednum::Decimal(m_levelA->text(), &levelA);
  typednum::Decimal(m_levelB->text(), &levelB);
  Remembered& mem = Memory();
  mem.objA = m_objA->currentIndex();
  mem.condA = m_condA->currentIndex();
  mem.levelA = levelA;
  mem.objB = m_objB->currentIndex();
  mem.condB = m_condB->currentIndex();
  mem.levelB = levelB;
  mem.logic = m_logic->currentIndex();
  mem.percent = static_cast<int>(percent);
  QDialog::accept();
}

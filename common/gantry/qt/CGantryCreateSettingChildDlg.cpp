#include "CGantryCreateSettingChildDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "CParamTarget.h"
#include "GantryLink.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }

// Text of the option of a record whose value is v (empty when none).
QString OptionText(const CDBPARAMETER& p, int64_t v) {
  for (const CSelectVal& o : p.Options)
    if (o.value == v) return U(o.text);
  return QString();
}
bool HasOption(const CDBPARAMETER& p, int64_t v) {
  for (const CSelectVal& o : p.Options)
    if (o.value == v) return true;
  return false;
}
}  // namespace

bool CGantryCreateSettingChildDlg::WithoutInputs(int code) {
  for (int c : {1, 2, 3, 31, 33, 35, 42})
    if (code == c) return true;
  return false;
}

CGantryCreateSettingChildDlg::CGantryCreateSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext&,
                                                           QWidget* parent)
    : CGantryPage(std::move(link), parent) {
  CParamTarget* cat = m_link.Catalogue();
  if (cat) {
    m_inputs = cat->GetDiDefinitions();
    m_noInputs = WithoutInputs(cat->ModelCode());
  }
  auto* top = new QVBoxLayout(this);
  auto* common = new QGroupBox(U("龙门参数(主从轴)"), this);
  auto* g = new QGridLayout(common);
  g->addWidget(new QLabel(U("龙门对齐方式"), common), 0, 0);
  auto* align = Add(IDC_ALIGNMENT, new QComboBox(common));
  g->addWidget(align, 0, 1);
  g->addWidget(new QLabel(U("龙门同步最大偏差"), common), 1, 0);
  g->addWidget(Add(IDC_DEVIATION, new QLineEdit(common)), 1, 1);
  g->addWidget(new QLabel(U("编码器单位[0,65535]"), common), 1, 2);
  top->addWidget(common);
  CDBPARAMETER p;
  if (cat && cat->FindParameter("P2248", p))
    for (const CSelectVal& o : p.Options) align->addItem(U(o.text), o.value);
  align->setCurrentIndex(align->count() ? 0 : -1);
  if (cat && cat->FindParameter("P2228", p)) SetText(IDC_DEVIATION, QString::number(static_cast<qlonglong>(p.DefaultValue)));

  auto* inputs = new QHBoxLayout;
  const struct {
    int group;
    const char* title;
    int sync, clear;
  } groups[] = {{IDC_MASTER_GROUP, "主轴", IDC_MASTER_SYNC, IDC_MASTER_CLEAR},
                {IDC_SLAVE_GROUP, "从轴", IDC_SLAVE_SYNC, IDC_SLAVE_CLEAR}};
  for (const auto& gr : groups) {
    auto* box = Add(gr.group, new QGroupBox(U(gr.title), this));
    auto* l = new QGridLayout(box);
    l->addWidget(new QLabel(U("龙门同步使能分配至DI"), box), 0, 0);
    l->addWidget(Add(gr.sync, new QComboBox(box)), 0, 1);
    l->addWidget(new QLabel(U("龙门偏差清除分配至DI"), box), 1, 0);
    l->addWidget(Add(gr.clear, new QComboBox(box)), 1, 1);
    inputs->addWidget(box);
    const auto entries = Entries(nullptr, 0);
    Fill(ControlAs<QComboBox>(gr.sync), entries);
    Fill(ControlAs<QComboBox>(gr.clear), entries);
    for (int id : {gr.sync, gr.clear}) ControlAs<QComboBox>(id)->setCurrentIndex(entries.empty() ? -1 : 0);
    box->setVisible(!m_noInputs);
  }
  top->addLayout(inputs);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Add(IDC_READ, new QPushButton(U("读取"), this)));
  buttons->addWidget(Add(IDC_WRITE, new QPushButton(U("写入(主从轴)"), this)));
  connect(ControlAs<QPushButton>(IDC_READ), &QPushButton::clicked, this, &CGantryCreateSettingChildDlg::OnRead);
  connect(ControlAs<QPushButton>(IDC_WRITE), &QPushButton::clicked, this, &CGantryCreateSettingChildDlg::OnWrite);
  top->addLayout(buttons);
  top->addStretch();
}

std::vector<CGantryCreateSettingChildDlg::Entry> CGantryCreateSettingChildDlg::Entries(
    const std::vector<double>* values, int function) {
  std::vector<Entry> out;
  CParamTarget* cat = m_link.Catalogue();
  for (size_t i = 0, k = 0; i < m_inputs.size(); ++i) {
    CDBPARAMETER p;
    if (!cat || !cat->FindParameter(m_inputs[i].FuncName, p)) continue;
    const size_t at = k++;
    int64_t v = p.CurValue;
    if (values) {
      if (at >= values->size() || std::isnan((*values)[at])) continue;
      v = static_cast<int64_t>((*values)[at]);
      if (!HasOption(p, v)) continue;
    }
    out.push_back({static_cast<int>(i), U(m_inputs[i].Name) + ":" + OptionText(p, v), values && v == function});
  }
  return out;
}

void CGantryCreateSettingChildDlg::Fill(QComboBox* combo, const std::vector<Entry>& entries) {
  combo->clear();
  for (const Entry& e : entries) {
    combo->addItem(e.text, e.input);
    if (e.holds) combo->setCurrentIndex(combo->count() - 1);
  }
  if (std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.holds; })) combo->setCurrentIndex(-1);
}

void CGantryCreateSettingChildDlg::OnRead() {
  struct Read {
    double deviation = 0, alignment = 0;
    bool devOk = false, alignOk = false;
    std::vector<double> master, slave;  // function values of the listed inputs, NaN when unread
  };
  auto r = std::make_shared<Read>();
  // The fields the read fills take no input before its values are in; a
  // value whose read fails leaves its field as it was.
  std::vector<int> held = {IDC_READ, IDC_DEVIATION, IDC_ALIGNMENT};
  if (!m_noInputs) held.insert(held.end(), {IDC_MASTER_SYNC, IDC_MASTER_CLEAR, IDC_SLAVE_SYNC, IDC_SLAVE_CLEAR});
  RunDriveFrom(
      held,
      [link = m_linkHold, inputs = m_noInputs ? std::vector<IOConfigParam>{} : m_inputs, r] {
        r->devOk = link->ReadParamValue("P2228", r->deviation, 10);
        r->alignOk = link->ReadParamValue("P2248", r->alignment, 10);
        CParamTarget* cat = link->Catalogue();
        if (!cat) return;
        for (const IOConfigParam& in : inputs) {
          CDBPARAMETER p;
          if (!cat->FindParameter(in.FuncName, p)) continue;
          double v = 0;
          r->master.push_back(link->ReadParamValue(in.FuncName, v, 10) ? v : std::nan(""));
          r->slave.push_back(link->ReadSlaveParamValue(in.FuncName, v, 10) ? v : std::nan(""));
        }
      },
      [this, r] {
        if (r->devOk) SetText(IDC_DEVIATION, QString::number(static_cast<qlonglong>(r->deviation)));
        if (r->alignOk) ControlAs<QComboBox>(IDC_ALIGNMENT)->setCurrentIndex(static_cast<int>(r->alignment));
        if (m_noInputs) return;
        Fill(ControlAs<QComboBox>(IDC_MASTER_SYNC), Entries(&r->master, kSyncEnable));
        Fill(ControlAs<QComboBox>(IDC_MASTER_CLEAR), Entries(&r->master, kDeviationClear));
        Fill(ControlAs<QComboBox>(IDC_SLAVE_SYNC), Entries(&r->slave, kSyncEnable));
        Fill(ControlAs<QComboBox>(IDC_SLAVE_CLEAR), Entries(&r->slave, kDeviationClear));
      });
}

void CGantryCreateSettingChildDlg::OnWrite() {
  int64_t deviation = 0;
  if (!IntegerOf(IDC_DEVIATION, deviation)) return;
  const int alignment = ControlAs<QComboBox>(IDC_ALIGNMENT)->currentIndex();
  struct Assign {
    bool master;
    int function;
    std::string code;
  };
  std::vector<Assign> assigns;
  if (!m_noInputs) {
    const struct {
      int id;
      bool master;
      int function;
    } combos[] = {{IDC_MASTER_SYNC, true, kSyncEnable},
                  {IDC_MASTER_CLEAR, true, kDeviationClear},
                  {IDC_SLAVE_SYNC, false, kSyncEnable},
                  {IDC_SLAVE_CLEAR, false, kDeviationClear}};
    for (const auto& c : combos) {
      auto* combo = ControlAs<QComboBox>(c.id);
      if (combo->currentIndex() < 0) continue;
      const int input = combo->currentData().toInt();
      if (input >= 0 && input < static_cast<int>(m_inputs.size()))
        assigns.push_back({c.master, c.function, m_inputs[static_cast<size_t>(input)].FuncName});
    }
  }
  auto error = std::make_shared<std::string>();
  RunDriveFrom(
      IDC_WRITE,
      [link = m_linkHold, deviation, alignment, assigns, error] {
        if (!link->WriteParamBothAxes(*error, static_cast<double>(deviation), "P2228")) return;
        if (alignment >= 0 && !link->WriteParamBothAxes(*error, alignment, "P2248")) return;
        for (const Assign& a : assigns)
          if (!link->WriteAxisParamValue(a.code, a.master, a.function)) {
            *error = a.master ? "与主站通信失败" : "与从站通信失败";
            return;
          }
      },
      [this, error] {
        if (!error->empty()) Tell(*error);
      });
}

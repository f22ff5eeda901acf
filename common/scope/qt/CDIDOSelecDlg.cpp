#include "CDIDOSelecDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "CDriveWork.h"
#include "CIOSelectControl.h"
#include "CThread.h"

const std::array<uint32_t, 16> kDiSelectColours = [] {
  std::array<uint32_t, 16> t = kDiBitColours;
  std::swap(t[0], t[15]);
  return t;
}();

CBitSelecDlg::CBitSelecDlg(const ScopeWindowContext& context, bool di, int selection, QWidget* parent)
    : QDialog(parent), m_context(context), m_di(di), m_bitset(selection & 0xFFFF) {
  setObjectName(di ? "IDD_181" : "IDD_182");
  setWindowTitle(QString::fromUtf8(di ? "DI通道选择" : "DO通道选择"));
}

CBitSelecDlg::~CBitSelecDlg() { drivework::Stop(m_worker); }

uint32_t CBitSelecDlg::Colour(size_t i) const {
  const std::vector<uint32_t>& own = m_di ? m_context.diRowColours : m_context.doRowColours;
  if (i < own.size()) return own[i];
  return (m_di ? kDiSelectColours : kDoBitColours)[i % 16];
}

std::vector<std::string> CBitSelecDlg::FunctionTexts() {
  const std::vector<IOConfigParam> defs = Definitions();
  std::vector<std::string> texts(defs.size());
  const ScopeWindowContext& c = m_context;
  const bool di = m_di;
  drivework::RunAndWait(this, m_worker, [&](CThread*) {
    for (size_t i = 0; i < defs.size(); ++i) {
      if (di) {
        texts[i] = c.diFunctionText(defs[i]);
      } else {
        int v = 0;
        std::string t;
        if (c.doFunction(defs[i], v, t)) texts[i] = t;
      }
    }
  });
  return texts;
}

void CBitSelecDlg::ResolveSelection() {
  const std::vector<IOConfigParam>& defs = Definitions();
  if (defs.empty()) return;
  const std::vector<std::string> texts = FunctionTexts();
  // Each definition is tested against the selection as it was given: bits
  // already moved to earlier definitions' places must not select more.
  const int given = m_bitset;
  for (size_t i = 0; i < defs.size() && i < 16; ++i) {
    const int force = defs[i].ForceIndex;
    const bool set = force >= 0 && force < 16 && (given & (1 << force));
    if (set) {
      m_bitset |= 1 << i;
      m_names.push_back(texts[i]);
      m_colours.push_back(Colour(i));
    } else {
      m_bitset &= ~(1 << i);
    }
  }
}

void CBitSelecDlg::CreateRows() {
  auto* layout = new QVBoxLayout(this);
  const std::vector<std::string> texts = FunctionTexts();
  size_t i = 0;
  for (const IOConfigParam& d : Definitions()) {
    auto* row = new CIOSelectControl(QString::fromStdString(d.Pin), d.FuncName, d.ForceIndex, this);
    row->setObjectName(QString("c%1").arg((m_di ? 1243 : 1253) + int(i)));
    row->setParent(this, Qt::Widget);  // a row of the dialog, not a window of its own
    row->setMinimumSize(row->size());  // the row places its parts itself
    row->Check()->setText(QString::fromStdString(d.Pin));
    if (i < texts.size() && !texts[i].empty()) row->SetFunctionText(QString::fromStdString(texts[i]));
    ++i;
    row->Check()->setChecked(d.ForceIndex >= 0 && d.ForceIndex < 16 && (m_bitset & (1 << d.ForceIndex)));
    layout->addWidget(row);
    m_rows.push_back(row);
  }
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QString::fromUtf8("确 定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8("取 消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CBitSelecDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CBitSelecDlg::reject);
  layout->addWidget(buttons);
}

void CBitSelecDlg::accept() {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const int bit = m_rows[i]->Channel();
    if (bit < 0 || bit >= 16) continue;
    if (m_rows[i]->Check()->isChecked()) {
      m_bitset |= 1 << bit;
      m_names.push_back(m_rows[i]->GetFunctionText().toStdString());
      m_colours.push_back(Colour(i));
    } else {
      m_bitset &= ~(1 << bit);
    }
  }
  QDialog::accept();
}

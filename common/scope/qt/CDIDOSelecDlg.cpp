#include "CDIDOSelecDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "CIOSelectControl.h"

const std::array<uint32_t, 16> kDiSelectColours = [] {
  std::array<uint32_t, 16> t = kDiBitColours;
  std::swap(t[0], t[15]);
  return t;
}();

CBitSelecDlg::CBitSelecDlg(const ScopeWindowContext& context, bool di, int selection, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_bitset(selection & 0xFFFF), m_context(context), m_di(di),
      m_given(selection & 0xFFFF) {
  setObjectName(di ? "IDD_181" : "IDD_182");
  setWindowTitle(QString::fromUtf8(di ? "DI通道选择" : "DO通道选择"));
}

CBitSelecDlg::~CBitSelecDlg() = default;

uint32_t CBitSelecDlg::Colour(size_t i) const {
  const std::vector<uint32_t>& own = m_di ? m_context.diRowColours : m_context.doRowColours;
  if (i < own.size()) return own[i];
  return (m_di ? kDiSelectColours : kDoBitColours)[i % 16];
}

std::vector<std::string> CBitSelecDlg::ReadFunctionTexts(const ScopeWindowContext& c, bool di) {
  const std::vector<IOConfigParam>& defs = di ? c.diDefs : c.doDefs;
  std::vector<std::string> texts(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    if (di) {
      texts[i] = c.diFunctionText(defs[i]);
    } else {
      int v = 0;
      std::string t;
      if (c.doFunction(defs[i], v, t)) texts[i] = t;
    }
  }
  return texts;
}

void CBitSelecDlg::ResolveSelection(const std::vector<std::string>& texts) {
  const std::vector<IOConfigParam>& defs = Definitions();
  m_resolved = true;
  if (defs.empty()) return;
  // Each definition is tested against the selection as it was given: bits
  // already moved to earlier definitions' places must not select more.
  m_bitset = m_given;
  m_names.clear();
  m_colours.clear();
  for (size_t i = 0; i < defs.size() && i < 16; ++i) {
    const int force = defs[i].ForceIndex;
    const bool set = force >= 0 && force < 16 && (m_given & (1 << force));
    if (set) {
      m_bitset |= 1 << i;
      m_names.push_back(i < texts.size() ? texts[i] : std::string());
      m_colours.push_back(Colour(i));
    } else {
      m_bitset &= ~(1 << i);
    }
  }
}

void CBitSelecDlg::ResolveSelection(std::function<void()> then) {
  ResolveSelection(std::vector<std::string>());
  m_resolved = false;
  if (Definitions().empty()) {
    m_resolved = true;
    if (then) then();
    return;
  }
  auto texts = std::make_shared<std::vector<std::string>>();
  const ScopeWindowContext context = m_context;
  const bool di = m_di;
  RunDrive([texts, context, di] { *texts = ReadFunctionTexts(context, di); },
           [this, texts, then = std::move(then)] {
             ResolveSelection(*texts);
             if (then) then();
           });
}

void CBitSelecDlg::CreateRows() {
  auto* layout = new QVBoxLayout(this);
  size_t i = 0;
  for (const IOConfigParam& d : Definitions()) {
    auto* row = new CIOSelectControl(QString::fromStdString(d.Pin), d.FuncName, d.ForceIndex, this);
    row->setObjectName(QString("c%1").arg((m_di ? 1243 : 1253) + int(i)));
    row->setParent(this, Qt::Widget);  // a row of the dialog, not a window of its own
    row->setMinimumSize(row->size());  // the row places its parts itself
    row->Check()->setText(QString::fromStdString(d.Pin));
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
  if (Definitions().empty()) return;
  auto texts = std::make_shared<std::vector<std::string>>();
  const ScopeWindowContext context = m_context;
  const bool di = m_di;
  RunDrive([texts, context, di] { *texts = ReadFunctionTexts(context, di); },
           [this, texts] {
             for (size_t r = 0; r < m_rows.size() && r < texts->size(); ++r)
               if (!(*texts)[r].empty()) m_rows[r]->SetFunctionText(QString::fromStdString((*texts)[r]));
           });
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

#include "CPulseSourceSettingChildDlg.h"

#include <QComboBox>
#include <QPushButton>

#include "CBaseVariableControl.h"

namespace {
enum { kP1313 = 0, kP0774 = 1, kP1314 = 2 };
const std::vector<int> kWalk{kP1313, kP1314, kP0774};
}  // namespace

CPulseSourceSettingChildDlg::CPulseSourceSettingChildDlg(const FunctionLinks& links, QWidget* parent)
    : CSettingCard(parent, false), m_links(links) {
  AddOption("P1313", 20, 40);
  AddNumeric("P0774", 20, 100);
  AddOption("P1314", 20, 160);
  m_source = new QComboBox(this);
  m_source->setObjectName(QString::number(IDC_SOURCE));
  m_source->addItems({QString::fromUtf8("脉冲指令"), QString::fromUtf8("预设脉冲指令")});
  m_source->setGeometry(360, 10, 177, 24);
  m_preset = new QPushButton(QString::fromUtf8("预设位置指令>>"), this);
  m_preset->setObjectName(QString::number(IDC_PRESET));
  m_preset->setAutoDefault(false);
  m_preset->setGeometry(360, 48, 168, 26);
  connect(m_source, &QComboBox::currentIndexChanged, this, &CPulseSourceSettingChildDlg::ApplySelector);
  connect(m_preset, &QPushButton::clicked, this, [this] { FunctionLinks::Call(m_links.showPresetPosition); });
  m_source->setCurrentIndex(0);
  ApplySelector();
  resize(1129, 576);
}

void CPulseSourceSettingChildDlg::ApplySelector() {
  const int s = m_source->currentIndex();
  if (s != 0 && s != 1) return;
  for (CBaseVariableControl* c : Controls()) c->EnableInput(s == 0);
  m_preset->setEnabled(s == 1);
}

void CPulseSourceSettingChildDlg::ReadPageFromDevice(PageDone done) {
  if (PageBusy()) return;
  auto source = std::make_shared<uint32_t>(0);
  Steps steps{ReadRegisterStep(kSourceRegister, source, QString::fromUtf8("通信异常"))};
  steps.front().apply = [this, source] {
    m_source->setCurrentIndex(*source == 0 ? 0 : 1);
    ApplySelector();
  };
  AddReads(kWalk, &steps);
  std::vector<QWidget*> held = Fields(kWalk);
  held.push_back(m_source);
  RunPage(std::move(steps), false, std::move(held), {}, std::move(done));
}

void CPulseSourceSettingChildDlg::WritePageToDevice(PageDone done) {
  if (PageBusy()) return;
  const int s = m_source->currentIndex();
  if (s < 0) return Refused(done, QString::fromUtf8("参数[P1300]没有选择，未下载。"));
  Steps steps{WriteRegisterStep(kSourceRegister, static_cast<uint32_t>(s), QString::fromUtf8("通信异常"))};
  QString error;
  if (!AddWrites(kWalk, &steps, &error)) return Refused(done, error);
  RunPage(std::move(steps), true, {}, {}, std::move(done));
}

void CPulseSourceSettingChildDlg::ResetPage() {
  CSettingCard::ResetPage();
  m_source->setCurrentIndex(0);
  ApplySelector();
}

#include "CWizardStepCards.h"

#include <QCheckBox>

#include "CBaseVariableControl.h"

CBrakeSettingChildDlg::CBrakeSettingChildDlg(QWidget* parent) : CSettingCard(parent, false) {
  AddNumeric("P0513", 20, 40);
  AddNumeric("P0514", 220, 40);
  AddNumeric("P0515", 420, 40);
  AddNumeric("P0516", 620, 40);
  m_box = new QCheckBox(QString::fromUtf8("开启抱闸"), this);
  m_box->setObjectName("6270");
  m_box->setGeometry(20, 10, 160, 24);
  m_box->setChecked(true);
  connect(m_box, &QCheckBox::clicked, this, [this](bool on) {
    for (CBaseVariableControl* c : Controls()) c->setVisible(on);
  });
}

void CBrakeSettingChildDlg::ReadPageFromDevice(PageDone done) {
  if (PageBusy()) return;
  // P0512 first; the four fields are read only when it is 1.
  auto brake = std::make_shared<double>(0);
  Steps steps{ReadValueStep("P0512", brake)};
  steps.front().apply = [this, brake] { m_box->setChecked(*brake == 1); };
  AddReads(AllControls(), &steps);
  for (size_t i = 1; i < steps.size(); ++i) {
    steps[i].run = [brake, run = std::move(steps[i].run)](QString* e) { return *brake != 1 || run(e); };
  }
  std::vector<QWidget*> held = Fields(AllControls());
  held.push_back(m_box);
  RunPage(std::move(steps), false, std::move(held), {}, std::move(done));
}

void CBrakeSettingChildDlg::WritePageToDevice(PageDone done) {
  if (PageBusy()) return;
  const bool on = m_box->isChecked();
  Steps steps{WriteValueStep("P0512", on ? 1 : 0)};
  QString error;
  if (on && !AddWrites(AllControls(), &steps, &error)) return Refused(done, error);
  RunPage(std::move(steps), true, {}, {}, std::move(done));
}

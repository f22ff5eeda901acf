#include "CTransmissionPage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "CPrompt.h"
#include "CardPictures.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString Number(double v) { return QString::number(v, 'g', 15); }
}  // namespace

CTransmissionPage::CTransmissionPage(gearratio::Transmission kind, QWidget* parent) : TCard(parent), m_kind(kind) {
  const bool disc = kind == gearratio::Transmission::Disc;
  const gearratio::Mechanics m = gearratio::InitialMechanics(kind);
  auto* picture = new QLabel(this);
  picture->setObjectName("1134");
  picture->setGeometry(4, 4, 260, 128);
  picture->setPixmap(QPixmap::fromImage(cardpictures::Transmission(static_cast<int>(kind), 260, 128)));
  auto* box = new QGroupBox(U("传动机构参数设置"), this);
  box->setGeometry(272, 2, 300, 130);
  auto edit = [this](QWidget* parent, int id, const QString& text, int x, int y, int w) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::number(id));
    e->setGeometry(x, y, w, 24);
    return e;
  };
  if (!disc) {
    (new QLabel(U("螺距 P："), box))->setGeometry(10, 24, 70, 24);
    edit(box, IDC_PITCH, Number(m.pitch), 84, 24, 100);
    (new QLabel("mm", box))->setGeometry(190, 24, 30, 24);
  }
  (new QLabel(U("机械齿轮比："), box))->setGeometry(10, 62, 90, 24);
  (new QLabel("N\n—\nM", box))->setGeometry(104, 52, 20, 54);
  (new QLabel("=", box))->setGeometry(130, 68, 12, 20);
  edit(box, IDC_N, QString::number(m.n), 146, 54, 80);
  edit(box, IDC_M, QString::number(m.m), 146, 84, 80);
  auto* byIncrement = new QRadioButton(U("每个脉冲位移增量"), this);
  byIncrement->setObjectName(QString::number(IDC_BY_INCREMENT));
  byIncrement->setGeometry(10, 140, 170, 24);
  edit(this, IDC_INCREMENT, Number(m.increment), 184, 140, 110);
  (new QLabel(disc ? U("°/p") : U("mm/p"), this))->setGeometry(300, 140, 40, 24);
  auto* byCount = new QRadioButton(U("负载轴每旋转一圈需要"), this);
  byCount->setObjectName(QString::number(IDC_BY_COUNT));
  byCount->setGeometry(10, 172, 170, 24);
  edit(this, IDC_PER_REV, QString::number(m.perRevolution), 184, 172, 110);
  (new QLabel(U("指令单位"), this))->setGeometry(300, 172, 70, 24);
  auto* group = new QButtonGroup(this);
  group->addButton(byIncrement);
  group->addButton(byCount);
  byIncrement->setChecked(true);
  connect(byIncrement, &QRadioButton::clicked, this, &CTransmissionPage::InputSwitch);
  connect(byCount, &QRadioButton::clicked, this, &CTransmissionPage::InputSwitch);
  InputSwitch();
  resize(580, 204);
}

QLineEdit* CTransmissionPage::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
QRadioButton* CTransmissionPage::Radio(int id) const { return findChild<QRadioButton*>(QString::number(id)); }

void CTransmissionPage::InputSwitch() {
  const bool increment = Radio(IDC_BY_INCREMENT)->isChecked();
  Edit(IDC_INCREMENT)->setEnabled(increment);
  Edit(IDC_PER_REV)->setEnabled(!increment);
}

bool CTransmissionPage::Calc(uint32_t& count) {
  gearratio::Mechanics m;
  bool all = true;
  if (QLineEdit* pitch = Edit(IDC_PITCH)) all = typednum::Decimal(pitch->text(), &m.pitch);
  all = typednum::UInt32(Edit(IDC_N)->text(), &m.n) && all;
  all = typednum::UInt32(Edit(IDC_M)->text(), &m.m) && all;
  all = typednum::UInt32(Edit(IDC_PER_REV)->text(), &m.perRevolution) && all;
  all = typednum::Decimal(Edit(IDC_INCREMENT)->text(), &m.increment) && all;
  m.byIncrement = Radio(IDC_BY_INCREMENT)->isChecked();
  if (!all) {
    CPrompt::Instance()->Show(this, typednum::NotANumberText(), QString(), CPrompt::kOk, CPrompt::kNoIcon);
    return false;
  }
  const gearratio::Count c = gearratio::Calculate(gearratio::CalculatorOf(m_kind), m);
  if (!c.ok) {
    if (!c.error.empty())
      CPrompt::Instance()->Show(this, QString::fromStdString(c.error), QString(), CPrompt::kOk, CPrompt::kNoIcon);
    return false;
  }
  count = static_cast<uint32_t>(c.value);
  return true;
}

#include "FeedbackLists.h"

#include "CNumberText.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

void FeedbackLists::Create(QWidget* parent) {
  type = new QComboBox(parent);
  type->setObjectName("6783");
  type->addItems({U("增量型"), U("绝对型")});
  type->setCurrentIndex(-1);
  signal = new QComboBox(parent);
  signal->setObjectName("6784");
  resolution = new QComboBox(parent);
  resolution->setObjectName("6350");
  resolution->addItem(U("23位"), 4);
  resolution->addItem(U("26位"), 7);
  resolution->addItem(U("32位"), 9);
  resolution->setCurrentIndex(-1);
}

void FeedbackLists::Rebuild() {
  const int t = type->currentIndex();
  if (t < 0) return;
  signal->clear();
  if (t == 0) {
    signal->addItems({U("增量式ABZ"), U("增量式正余弦")});
    signal->setCurrentIndex(0);
    resolution->hide();
  } else {
    signal->addItem(U("BISS通讯"));
    signal->setCurrentIndex(0);
    resolution->show();
    resolution->setCurrentIndex(0);
  }
  builtFor = t;
}

void FeedbackLists::Show(const motorwizard::FeedbackChoice& c) {
  if (c.type < 0) return;
  type->setCurrentIndex(c.type);
  signal->clear();
  if (c.type == 0) {
    signal->addItems({U("增量式ABZ"), U("增量式正余弦")});
    signal->setCurrentIndex(c.signal);
    resolution->hide();
  } else {
    signal->addItem(U("BISS通讯"));
    signal->setCurrentIndex(0);
    resolution->show();
    resolution->setCurrentIndex(motorwizard::ResolutionIndex(c.resolution));
  }
  builtFor = c.type;
}

motorwizard::FeedbackChoice FeedbackLists::Choice() const {
  motorwizard::FeedbackChoice c;
  c.type = type->currentIndex();
  c.signal = signal->currentIndex();
  c.resolution = resolution->currentIndex() >= 0 ? resolution->currentData().toInt() : 0;
  return c;
}

bool ParseNumberField(const QString& text, double& value) {
  return typednum::Decimal(text, &value);
}

QString FormatNumberField(double value) { return QString::fromStdString(numtext::Format("%.15g", value)); }

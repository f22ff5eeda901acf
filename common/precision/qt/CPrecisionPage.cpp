#include "CPrecisionPage.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

#include "CJOGButton.h"
#include "CPrompt.h"
#include "CThread.h"
#include "TypedNumber.h"

CPrecisionPage::CPrecisionPage(const PrecisionTarget& target, QWidget* parent) : QWidget(parent), m_target(target) {}

CPrecisionPage::~CPrecisionPage() = default;

QPixmap CPrecisionPage::StateLamp(bool on) {
  QPixmap lamp(32, 32);
  lamp.fill(Qt::transparent);
  QPainter painter(&lamp);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(90, 90, 90), 1));
  painter.setBrush(on ? QColor(0, 190, 60) : QColor(160, 160, 160));
  painter.drawEllipse(QRectF(5, 5, 22, 22));
  return lamp;
}

QString CPrecisionPage::Text(int id) const {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return {};
}

void CPrecisionPage::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QStringLiteral("提示"), CPrompt::kOk, CPrompt::kInformation);
}

bool CPrecisionPage::RunDrive(const std::function<void()>& work) { return m_cmds.RunAndWait(work); }

void CPrecisionPage::PostPress(std::function<void()> work) {
  m_cmds.Press([work = std::move(work)](const CWindowCommands::Context&) { work(); });
}

void CPrecisionPage::PostStop(std::function<void()> work, std::function<void()> done) {
  m_cmds.Stop(std::move(work), std::move(done));
}

void CPrecisionPage::TellNotANumber(const QString& text) {
  // Checked as the edit loses the focus to a JOG button being pressed: the
  // message follows that press, which starts nothing.
  CJOGButton::TellAfterPress(this, [this, text] { Tell(text); });
}

bool CPrecisionPage::NumberOf(int id, double& value) {
  double v = 0;
  if (!typednum::Decimal(Text(id), &v)) {
    TellNotANumber(QStringLiteral("请输入有效的数值"));
    return false;
  }
  value = v;
  return true;
}

bool CPrecisionPage::IntegerOf(int id, int& value) {
  int v = 0;
  if (!typednum::Int32(Text(id), &v)) {
    TellNotANumber(QStringLiteral("请输入有效的整数"));
    return false;
  }
  value = v;
  return true;
}

void CPrecisionPage::SetText(int id, const QString& text) {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
}

void CPrecisionPage::SetEnabled(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

void CPrecisionPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

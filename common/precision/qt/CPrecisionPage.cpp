#include "CPrecisionPage.h"

#include <QKeyEvent>
#include <QPainter>

#include "CJOGButton.h"
#include "DriveServices.h"
#include "TypedNumber.h"

CPrecisionPage::CPrecisionPage(const PrecisionTarget& target, QWidget* parent)
    : QWidget(parent), CDriveWindow(this), m_target(target) {}

CPrecisionPage::~CPrecisionPage() = default;

QString CPrecisionPage::NotANumberText() { return typednum::NotANumberText(); }

QString CPrecisionPage::NotAnIntegerText() { return typednum::NotAnIntegerText(); }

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

void CPrecisionPage::RunDrive(std::function<void(precision::DriveLink&)> work, std::function<void()> then) {
  CDriveWindow::RunDrive([work = std::move(work), drive = m_target.drive, owned = m_target.ownedDrive] { work(*drive); },
                         std::move(then));
}

void CPrecisionPage::Tell(const QString& text) { CDriveWindow::Tell(text, QStringLiteral("提示")); }

bool CPrecisionPage::Ask(const QString& text) { return CDriveWindow::Ask(text, QStringLiteral("提示")); }

bool CPrecisionPage::NumberOf(int id, double& value) { return CDriveWindow::NumberOf(id, value, NotANumberText()); }

bool CPrecisionPage::IntegerOf(int id, int& value) {
  int64_t v = 0;
  if (!CDriveWindow::IntegerOf(id, v, INT32_MIN, INT32_MAX, NotAnIntegerText())) return false;
  value = static_cast<int>(v);
  return true;
}

bool CPrecisionPage::ReadServoChecks(const PrecisionTarget& target, ServoChecks& found) {
  if (target.servoState) found.state = target.servoState();
  if (ServoNotReadyText(found.state)) return false;
  found.poleUnidentified = target.poleUnidentified && target.poleUnidentified();
  return !found.poleUnidentified;
}

bool CPrecisionPage::ServoChecksPassed(const ServoChecks& found) {
  if (const char* text = ServoNotReadyText(found.state)) {
    Tell(QString::fromUtf8(text));
    return false;
  }
  if (!found.poleUnidentified) return true;
  if (Ask(QStringLiteral("未进行磁极辨识，是否进入磁极辨识界面")) && m_target.openPoleIdentification)
    m_target.openPoleIdentification();
  return false;
}

void CPrecisionPage::Refuse(int, const QString& message) {
  CJOGButton::TellAfterPress(this, [this, message] { Tell(message); });
}

void CPrecisionPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

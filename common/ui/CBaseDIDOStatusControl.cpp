#include "CBaseDIDOStatusControl.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <memory>

#include "PageKeys.h"
#include "CControlServices.h"
#include "CInterfaceModbusRtu.h"
#include "ColorRef.h"

namespace {
// The lamp pictures of the resources, or a drawn lamp where they are missing.
QPixmap LampIcon(int id, const QColor& fallback) {
  QPixmap pm(QStringLiteral(":/png/%1.png").arg(id));
  if (!pm.isNull()) return pm;
  pm = QPixmap(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(64, 64, 64));
  p.setBrush(fallback);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return pm;
}
}  // namespace

CBaseDIDOStatusControl::CBaseDIDOStatusControl(bool isInput, const QString& pin, const QString& ioName,
                                               const std::string& code, int bitIndex, QWidget* parent)
    : QDialog(parent, Qt::Widget),
      CDriveWindow(this),
      m_isInput(isInput),
      m_forceRegister(isInput ? kInputForceRegister : kOutputForceRegister),
      m_pin(pin),
      m_ioName(ioName),
      m_code(code),
      m_bit(bitIndex) {
  resize(DluToPxX(226), DluToPxY(20));
  m_lamp = new QLabel(this);
  m_lamp->setGeometry(4, 8, 16, 16);
  m_ioLabel = new QLabel(QStringLiteral("IO"), this);
  m_ioLabel->setGeometry(24, 4, 60, 26);
  m_function = new QLineEdit(this);
  m_function->setReadOnly(true);
  m_function->setGeometry(88, 4, 130, 26);
  m_force = new QCheckBox(QStringLiteral("强制-L"), this);
  m_force->setGeometry(222, 4, 70, 26);
  m_pinLabel = new QLabel(QStringLiteral("Pin"), this);
  m_pinLabel->setGeometry(296, 4, 40, 26);
  connect(m_force, &QCheckBox::clicked, this, [this] { OnForce(); });
}

CBaseDIDOStatusControl::~CBaseDIDOStatusControl() = default;

void CBaseDIDOStatusControl::CreateAt(const QPoint* position, QWidget* parent) {
  setParent(parent, Qt::Widget);
  if (position) move(*position);
  m_iconSet = LampIcon(kIconSet, QColor(160, 160, 160));
  m_iconClear = LampIcon(kIconClear, QColor(0, 200, 0));
  ShowIcon(kIconSet);
  m_pinLabel->setText(m_pin);
  // A long pin name ("CN1-10") widens its label and the row.
  const int pinWidth = std::max(40, m_pinLabel->fontMetrics().horizontalAdvance(m_pin) + 6);
  // A pin name of two lines ("[+12]\n[-11]") takes the height it needs.
  const int pinHeight = std::max(26, m_pinLabel->sizeHint().height());
  if (height() < pinHeight) resize(width(), pinHeight);
  m_pinLabel->setGeometry(m_pinLabel->x(), std::min(4, (height() - pinHeight) / 2), pinWidth, pinHeight);
  if (width() < m_pinLabel->x() + pinWidth + 4) resize(m_pinLabel->x() + pinWidth + 4, height());
  m_ioLabel->setText(m_ioName);
  m_function->setText(m_functionText);
  show();
}

bool CBaseDIDOStatusControl::BitSet(uint16_t word) const {
  // A row outside the 16 bits of the word has no lamp bit.
  if (m_bit < 0 || m_bit > 15) return false;
  return (word >> m_bit) & 1u;
}

void CBaseDIDOStatusControl::ShowIcon(int id) {
  m_shownIcon = id;
  m_lamp->setPixmap(id == kIconSet ? m_iconSet : m_iconClear);
}

bool CBaseDIDOStatusControl::SetStatus(uint16_t word) {
  // Called on the poll worker: the window's copy is set on its own thread.
  const QString text = ReadFunctionText(m_code);
  QPointer<CBaseDIDOStatusControl> self(this);
  QMetaObject::invokeMethod(
      this, [self, word, text] {
        if (self) self->ShowStatus(word, text);
      },
      Qt::QueuedConnection);
  return true;
}

QString CBaseDIDOStatusControl::ReadFunctionText(const std::string& code) {
  CControlServices& s = CControlServices::Instance();
  CDBPARAMETER rec;
  if (s.FindParameter(code, rec) && s.RefreshParamText(rec, 10)) return QString::fromStdString(rec.ValueText);
  return QString();
}

void CBaseDIDOStatusControl::ShowStatus(uint16_t word, const QString& functionText) {
  m_lastWord = word;
  m_functionText = functionText;
  ShowState();
}

void CBaseDIDOStatusControl::ShowState() {
  ShowIcon(BitSet(m_lastWord) ? kIconSet : kIconClear);
  m_function->setText(m_functionText);
}

void CBaseDIDOStatusControl::OnForce() {
  CInterfaceModbusRtu* drive = CControlServices::Instance().Drive();
  if (m_forcing) {
    // A click while the last one is still on its way changes nothing.
    m_force->setChecked(!m_force->isChecked());
    return;
  }
  if (!drive || m_bit < 0 || m_bit > 15) return;
  const bool ticked = m_force->isChecked();
  const bool set = m_isInput ? !ticked : ticked;
  const uint32_t mask = 1u << m_bit;
  const uint16_t reg = m_forceRegister;
  auto read = std::make_shared<bool>(false);
  m_forcing = true;
  RunDrive(
      [drive, reg, set, mask, read] {
        uint32_t value = 0;
        *read = drive->ReadRegister16(reg, value, 10) != 0;
        if (*read) drive->WriteRegister16(reg, (set ? (value | mask) : (value & ~mask)) & 0xFFFFu, 10);
      },
      [this, ticked, set, read] {
        m_forcing = false;
        const bool high = m_captionByTick ? ticked : set;
        if (*read) m_force->setText(high ? QStringLiteral("强制-H") : QStringLiteral("强制-L"));
        else m_force->setChecked(!ticked);  // nothing was forced: the box shows so
      });
}

void CBaseDIDOStatusControl::keyPressEvent(QKeyEvent* event) {
  if (!SwallowPageKey(event)) QDialog::keyPressEvent(event);
}

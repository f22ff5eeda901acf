#include "CFuncodeLedCtrl.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

#include "CControlServices.h"
#include "CInterfaceModbusRtu.h"
#include "CPrompt.h"
#include "CxStatic.h"
#include "Clcd7.h"
#include "INotifyValueChange.h"

namespace {
bool g_selfAdjustCheck = false;
}

CFuncodeLedCtrl::CFuncodeLedCtrl(QWidget* parent) : QWidget(parent) {
  g_selfAdjustCheck = true;
  m_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

CFuncodeLedCtrl::~CFuncodeLedCtrl() { DestroyChildren(); }

bool CFuncodeLedCtrl::SelfAdjustCheckPending() { return g_selfAdjustCheck; }

void CFuncodeLedCtrl::SetFunctionCode(const std::string& code, bool readNow) {
  CControlServices& s = CControlServices::Instance();
  CDBPARAMETER rec;
  if (!s.FindParameter(code, rec)) return;
  // A parameter without a unit shows its name alone, not "name[]".
  const std::string unit = rec.GetUnitName();
  m_caption = unit.empty()
                  ? QString::fromStdString(rec.Name)
                  : QStringLiteral("%1[%2]").arg(QString::fromStdString(rec.Name), QString::fromStdString(unit));
  m_code = rec.NUM;
  m_address = rec.Address;
  m_min = static_cast<int>(rec.Min);
  m_max = static_cast<int>(rec.Max);
  m_decimals = rec.DecimalPlaces;
  m_default = static_cast<int>(rec.DefaultValue);
  uint32_t v = 0;
  m_value = readNow && ReadDrive(m_address, v, 10) ? static_cast<int>(v) : m_default;

  char maxText[32];
  std::snprintf(maxText, sizeof maxText, "%05d", m_max);
  const std::string mx = maxText;
  m_digits.clear();
  bool seenNonZero = false;
  for (size_t i = 0; i < mx.size(); ++i) {
    Digit dg;
    char mc = mx[i];
    int md = (mc >= '0' && mc <= '9') ? mc - '0' : 0;
    if (!seenNonZero && md != 0) {
      dg.upper = md;
      seenNonZero = true;
    } else {
      dg.upper = seenNonZero ? 9 : 0;
    }
    m_digits.push_back(dg);
  }
  ShowValue(m_value);
}

void CFuncodeLedCtrl::ShowValue(int value) {
  m_value = value;
  char valueText[32];
  std::snprintf(valueText, sizeof valueText, "%05d", value);
  const std::string val = valueText;
  // Align the value's digits with the maximum's (a longer value keeps its
  // low digits).
  const size_t n = m_digits.size();
  const std::string vd = val.size() >= n ? val.substr(val.size() - n) : std::string(n - val.size(), '0') + val;
  for (size_t i = 0; i < n; ++i) {
    Digit& dg = m_digits[i];
    const char vc = vd[i];
    dg.value = (vc >= '0' && vc <= '9') ? vc - '0' : 0;
    if (dg.lcd) {
      dg.lcd->m_value = dg.value;
      dg.lcd->update();
    }
  }
}

bool CFuncodeLedCtrl::ReadDrive(int address, uint32_t& value, int tries) {
  CInterfaceModbusRtu* drive = CControlServices::Instance().Drive();
  return drive && drive->ReadRegister16(static_cast<uint16_t>(address), value, tries);
}

bool CFuncodeLedCtrl::Refresh(int tries) {
  if (m_address == 0) return false;
  uint32_t v = 0;
  if (!ReadDrive(m_address, v, tries)) return false;
  ShowValue(static_cast<int>(v));
  return true;
}

QSize CFuncodeLedCtrl::sizeHint() const {
  // The caption's width, or the digits with their buttons, whichever is wider.
  const int digits = 8 + 25 * static_cast<int>(std::max<size_t>(m_digits.size(), 5)) + 8;
  return QSize(std::max(200, digits), 75);
}

QSize CFuncodeLedCtrl::minimumSizeHint() const { return sizeHint(); }

int CFuncodeLedCtrl::ComposeValue() const {
  int v = 0;
  for (const Digit& dg : m_digits) v = v * 10 + dg.value;
  return v;
}

void CFuncodeLedCtrl::EnsureChildren() {
  if (m_built) return;
  m_built = true;
  m_captionLabel = new QLabel(m_caption, this);
  m_captionLabel->setGeometry(8, 0, 192, 20);
  m_captionLabel->setFont(m_font);
  m_captionLabel->show();
  for (size_t i = 0; i < m_digits.size(); ++i) {
    Digit& dg = m_digits[i];
    const int x = 8 + 25 * static_cast<int>(i);
    const unsigned plusId = kFirstCommand + 2 * static_cast<unsigned>(i);
    dg.plus = new QPushButton(QStringLiteral("+"), this);
    dg.plus->setGeometry(x, 20, 17, 12);
    connect(dg.plus, &QPushButton::clicked, this, [this, plusId] { OnCommand(plusId); });
    dg.lcd = new Clcd7(this, static_cast<int>(i) + 1);
    dg.lcd->setGeometry(x, 33, 17, 24);
    dg.lcd->m_off = m_background;
    dg.lcd->m_on = m_lit;
    dg.lcd->m_min = 0;
    dg.lcd->m_max = dg.upper;
    dg.lcd->m_value = dg.value;
    dg.minus = new QPushButton(QStringLiteral("-"), this);
    dg.minus->setGeometry(x, 58, 17, 11);
    connect(dg.minus, &QPushButton::clicked, this, [this, plusId] { OnCommand(plusId + 1); });
    for (QWidget* w : {static_cast<QWidget*>(dg.plus), static_cast<QWidget*>(dg.lcd), static_cast<QWidget*>(dg.minus)})
      w->show();
  }
  if (m_decimals >= 1 && m_decimals <= static_cast<int>(m_digits.size())) {
    const size_t at = m_digits.size() - static_cast<size_t>(m_decimals);
    QRect lcd = m_digits[at].lcd->geometry();
    m_point = new CxStatic(this);
    m_point->setGeometry(lcd.left() - 6, lcd.top() + lcd.height() - 3, 3, 3);
    m_point->SetBkColor(m_lit.red() | (m_lit.green() << 8) | (m_lit.blue() << 16),
                        m_lit.red() | (m_lit.green() << 8) | (m_lit.blue() << 16));
    m_point->show();
  }
  update();
}

void CFuncodeLedCtrl::paintEvent(QPaintEvent*) {
  if (!m_built) {
    // The digits are built once the control is first painted.
    QPointer<CFuncodeLedCtrl> self(this);
    QMetaObject::invokeMethod(
        this, [self] {
          if (self) self->EnsureChildren();
        },
        Qt::QueuedConnection);
    return;
  }
  if (m_digits.size() < 5 || !m_digits[0].plus || !m_digits[4].minus) return;
  QPainter p(this);
  QRect plus = m_digits[0].plus->geometry(), minus = m_digits[4].minus->geometry();
  p.fillRect(QRect(QPoint(plus.left(), plus.top() + plus.height() + 2), QPoint(minus.right(), minus.top() - 3)),
             m_background);
}

void CFuncodeLedCtrl::OnCommand(unsigned id) {
  if (id < kFirstCommand) return;
  const size_t i = (id - kFirstCommand) / 2;
  const bool plus = ((id - kFirstCommand) % 2) == 0;
  if (i >= m_digits.size()) return;
  CControlServices& s = CControlServices::Instance();
  CInterfaceModbusRtu* drive = s.Drive();

  if (g_selfAdjustCheck) {
    uint32_t mode = 0;
    if (drive && drive->ReadRegister16(kSelfAdjustRegister, mode, 10) && mode != 0) {
      int answer = CPrompt::Instance()->Show(
          this, QStringLiteral("设备调整模式为自调整模式，手动设置增益参数将无法生效！\n 点击‘是’将关闭自调整！"), QString(),
          CPrompt::kYesNo, CPrompt::kQuestion);
      if (answer == CPrompt::kIdYes) drive->WriteRegister16(kSelfAdjustRegister, 0, 10);
    }
    g_selfAdjustCheck = false;
  }

  // A step starts from the value the drive holds now (a tuning run or
  // another window may have changed it); without that value nothing is
  // written.
  if (m_address != 0) {
    uint32_t now = 0;
    if (!drive || !drive->ReadRegister16(static_cast<uint16_t>(m_address), now, 3)) {
      CPrompt::Instance()->Show(this, QStringLiteral("读取参数失败，请检查通信。"), QString(), CPrompt::kOk,
                                CPrompt::kNoIcon);
      return;
    }
    ShowValue(static_cast<int>(now));
  }

  // The digit wraps within its own limits as it is drawn, so that the value
  // written is always the value shown.
  Digit& dg = m_digits[i];
  const int before = dg.value;
  int next = before + (plus ? 1 : -1);
  if (next > dg.upper) next = dg.lower;
  if (next < dg.lower) next = dg.upper;
  dg.value = next;
  const int composed = ComposeValue();
  if (composed < m_min || composed > m_max) dg.value = before;
  if (dg.lcd) {
    dg.lcd->m_value = dg.value;
    dg.lcd->update();
  }

  const int value = ComposeValue();
  if (m_address == 0) return;
  if (drive && drive->WriteRegister16(static_cast<uint16_t>(m_address), static_cast<uint32_t>(value) & 0xFFFFu, 10)) {
    if (m_listener) m_listener->OnValueChanged(m_code, value);
  } else {
    CPrompt::Instance()->Show(this, QStringLiteral("更新参数失败，请检查通信。"), QString(), CPrompt::kOk,
                              CPrompt::kNoIcon);
  }
}

void CFuncodeLedCtrl::DestroyChildren() {
  for (Digit& dg : m_digits) {
    delete dg.plus;
    delete dg.lcd;
    delete dg.minus;
    dg.plus = nullptr;
    dg.lcd = nullptr;
    dg.minus = nullptr;
  }
  m_digits.clear();
}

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
#include "CWindowCommands.h"
#include "CxStatic.h"
#include "Clcd7.h"
#include "INotifyValueChange.h"

namespace {
bool g_selfAdjustCheck = false;

// The digits of value aligned with n digits of the maximum (a longer value
// keeps its low digits), most significant first.
std::vector<int> DigitsOf(int value, size_t n) {
  char valueText[32];
  std::snprintf(valueText, sizeof valueText, "%05d", value);
  const std::string val = valueText;
  const std::string vd = val.size() >= n ? val.substr(val.size() - n) : std::string(n - val.size(), '0') + val;
  std::vector<int> digits(n, 0);
  for (size_t i = 0; i < n; ++i) digits[i] = (vd[i] >= '0' && vd[i] <= '9') ? vd[i] - '0' : 0;
  return digits;
}

int Compose(const std::vector<int>& digits) {
  int v = 0;
  for (int d : digits) v = v * 10 + d;
  return v;
}

void Say(QWidget* parent, const char* text) {
  CPrompt::Instance()->Show(parent, QString::fromUtf8(text), QString(), CPrompt::kOk, CPrompt::kNoIcon);
}
}  // namespace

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
  m_value = m_default;
  ++m_binding;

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
  if (!readNow || m_address == 0) return;
  // The value read comes back in shared state; a later binding drops it.
  auto read = std::make_shared<long long>(-1);
  const int address = m_address;
  const unsigned binding = m_binding;
  Queue(
      [read, address] {
        uint32_t v = 0;
        if (ReadDrive(address, v, 10)) *read = v;
      },
      [this, read, binding] {
        if (binding == m_binding && *read >= 0) ShowValue(static_cast<int>(*read));
      });
}

void CFuncodeLedCtrl::Queue(std::function<void()> work, std::function<void()> then) {
  Pending(+1);
  // The control may go before the window whose queue it uses.
  QPointer<CFuncodeLedCtrl> self(this);
  auto done = [self, then = std::move(then)] {
    if (!self) return;
    self->Pending(-1);
    if (then) then();
  };
  if (m_post) {
    m_post(std::move(work), std::move(done));
    return;
  }
  if (!m_ownQueue) m_ownQueue = std::make_unique<CWindowCommands>(this);
  m_ownQueue->Post([work = std::move(work)](const CWindowCommands::Context&) { work(); }, std::move(done));
}

void CFuncodeLedCtrl::Pending(int change) {
  m_pending = std::max(0, m_pending + change);
  for (Digit& dg : m_digits)
    for (QPushButton* b : {dg.plus, dg.minus})
      if (b) b->setEnabled(m_pending == 0);
}

void CFuncodeLedCtrl::ShowValue(int value) {
  m_value = value;
  const std::vector<int> digits = DigitsOf(value, m_digits.size());
  for (size_t i = 0; i < m_digits.size(); ++i) {
    Digit& dg = m_digits[i];
    dg.value = digits[i];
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

bool CFuncodeLedCtrl::WriteDrive(int address, uint32_t value, int tries) {
  CInterfaceModbusRtu* drive = CControlServices::Instance().Drive();
  return drive && drive->WriteRegister16(static_cast<uint16_t>(address), value & 0xFFFFu, tries);
}

int CFuncodeLedCtrl::StepValue(int now, const std::vector<int>& uppers, size_t i, bool plus, int min, int max) {
  std::vector<int> digits = DigitsOf(now, uppers.size());
  if (i >= digits.size()) return Compose(digits);
  // The digit wraps within its own limits as it is drawn, so that the value
  // written is always the value shown.
  const int before = digits[i];
  int next = before + (plus ? 1 : -1);
  if (next > uppers[i]) next = 0;
  if (next < 0) next = uppers[i];
  digits[i] = next;
  const int composed = Compose(digits);
  if (composed < min || composed > max) digits[i] = before;
  return Compose(digits);
}

QSize CFuncodeLedCtrl::sizeHint() const {
  // The caption's width, or the digits with their buttons, whichever is wider.
  const int digits = 8 + 25 * static_cast<int>(std::max<size_t>(m_digits.size(), 5)) + 8;
  return QSize(std::max(200, digits), 75);
}

QSize CFuncodeLedCtrl::minimumSizeHint() const { return sizeHint(); }

int CFuncodeLedCtrl::ComposeValue() const {
  std::vector<int> digits;
  for (const Digit& dg : m_digits) digits.push_back(dg.value);
  return Compose(digits);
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
    dg.plus->setEnabled(!Busy());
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
    dg.minus->setEnabled(!Busy());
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
  // One step at a time: a click while one is queued is refused.
  if (Busy()) return;
  if (m_address == 0) {
    // Nothing to read or write: the step shows on the digits alone.
    std::vector<int> uppers;
    for (const Digit& dg : m_digits) uppers.push_back(dg.upper);
    ShowValue(StepValue(ComposeValue(), uppers, i, plus, m_min, m_max));
    return;
  }
  if (!g_selfAdjustCheck) {
    PostStep(i, plus, false);
    return;
  }
  // The first step of any display asks about the self-adjust mode once.
  g_selfAdjustCheck = false;
  auto mode = std::make_shared<long long>(-1);
  Queue(
      [mode] {
        uint32_t v = 0;
        if (ReadDrive(kSelfAdjustRegister, v, 10)) *mode = v;
      },
      [this, mode, i, plus] {
        // Busy until the step's completion (the question is modal).
        Pending(+1);
        bool off = false;
        QPointer<CFuncodeLedCtrl> self(this);
        if (*mode > 0)
          off = CPrompt::Instance()->Show(
                    this, QStringLiteral("设备调整模式为自调整模式，手动设置增益参数将无法生效！\n 点击‘是’将关闭自调整！"),
                    QString(), CPrompt::kYesNo, CPrompt::kQuestion) == CPrompt::kIdYes;
        if (!self) return;  // gone with its window while the question was open
        Pending(-1);
        PostStep(i, plus, off);
      });
}

void CFuncodeLedCtrl::PostStep(size_t digit, bool plus, bool offSelfAdjust) {
  // The work sees copies only; what it did comes back in shared state.
  struct Step {
    std::string code;
    int address = 0, min = 0, max = 0;
    std::vector<int> uppers;
    bool written = false;
    int value = 0;
  };
  auto st = std::make_shared<Step>();
  st->code = m_code;
  st->address = m_address;
  st->min = m_min;
  st->max = m_max;
  st->value = ComposeValue();
  for (const Digit& dg : m_digits) st->uppers.push_back(dg.upper);
  const unsigned binding = m_binding;
  Queue(
      [st, digit, plus, offSelfAdjust] {
        if (offSelfAdjust) WriteDrive(kSelfAdjustRegister, 0, 10);
        // A step starts from the value the drive holds now (a tuning run or
        // another window may have changed it); when that cannot be read, from
        // the digits shown.
        uint32_t now = 0;
        if (ReadDrive(st->address, now, 3)) st->value = static_cast<int>(now);
        st->value = StepValue(st->value, st->uppers, digit, plus, st->min, st->max);
        st->written = WriteDrive(st->address, static_cast<uint32_t>(st->value), 10);
      },
      [this, st, binding] {
        // The digits show the stepped value, written or not.
        if (binding == m_binding) ShowValue(st->value);
        if (!st->written) {
          Say(this, "更新参数失败，请检查通信。");
          return;
        }
        if (m_listener) m_listener->OnValueChanged(st->code, st->value);
      });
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

#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Clcd7;
class CWindowCommands;
class CxStatic;
class INotifyValueChange;
class QLabel;
class QPushButton;

// One drive parameter shown as the drive's front panel shows it: caption,
// five seven-segment digits and a "+" and "-" per digit; every step writes
// the composed value straight into the drive.
//
// The drive is read and written on the owning window's command queue (given
// with SetPost), or on a queue of the control's own when none is given;
// never on the window's thread. While a read or a step is queued the control
// is busy: its buttons are off and a further step is refused, so no step is
// lost or counted twice. The digits change only when the drive took the
// value; a failed read or write leaves them as they were and says so.
class CFuncodeLedCtrl : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned kFirstCommand = 0xE00;
  static constexpr unsigned kCaptionId = 0xFFF3;
  static constexpr uint16_t kSelfAdjustRegister = 0x1A00;

  struct Digit {
    int value = 0;
    int upper = 9;
    int lower = 0;
    Clcd7* lcd = nullptr;
    QPushButton* plus = nullptr;
    QPushButton* minus = nullptr;
  };

  // Posts drive work on the owning window's queue, in order; then runs on
  // the window's thread afterwards, only while that window exists. Returns
  // at once.
  using Post = std::function<void(std::function<void()> work, std::function<void()> then)>;

  explicit CFuncodeLedCtrl(QWidget* parent = nullptr);
  ~CFuncodeLedCtrl() override;

  // The queue the control's drive work goes on (set before the first read
  // or step); without one the control uses a queue of its own.
  void SetPost(Post post) { m_post = std::move(post); }

  // Binds the display to a parameter and shows its default; with readNow
  // the drive's value is read on the queue and shown once it is in (the
  // default stays when the read fails), the control busy until then.
  // Without it the default shows until ShowValue is given what was read
  // elsewhere.
  void SetFunctionCode(const std::string& code, bool readNow = true);
  // Command 0xE00 + 2i is the "+" of digit i, 0xE00 + 2i + 1 its "-".
  // Queued: the step starts from the value the drive holds then (the
  // self-adjust mode asked about first, once); refused while busy.
  void OnCommand(unsigned id);
  // A read or step queued and its completion not yet run.
  bool Busy() const { return m_pending > 0; }
  // The value the digits compose.
  int ComposeValue() const;
  // The parameter's register (0 when unbound) and default, for reading it on
  // a window's queue.
  int Address() const { return m_address; }
  int DefaultValue() const { return m_default; }
  // Reads or writes a 16-bit register of the program's drive; safe on any
  // thread (for the queue's worker).
  static bool ReadDrive(int address, uint32_t& value, int tries);
  static bool WriteDrive(int address, uint32_t value, int tries);
  // The value a step gives from now: digit i of now (aligned with the
  // digits of the limits in uppers) one up or down, wrapping within the
  // digit as it is drawn; a value outside min..max keeps now's digits.
  static int StepValue(int now, const std::vector<int>& uppers, size_t i, bool plus, int min, int max);
  // Shows a raw value in the digits (aligned with the maximum's digits).
  void ShowValue(int value);
  // Room for the caption and every digit with its buttons.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  INotifyValueChange* m_listener = nullptr;

  const std::vector<Digit>& Digits() const { return m_digits; }
  QString Caption() const { return m_caption; }
  CxStatic* DecimalPoint() const { return m_point; }
  // Builds the children now (they are otherwise built at the first paint).
  void EnsureChildren();
  static bool SelfAdjustCheckPending();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void DestroyChildren();
  void Queue(std::function<void()> work, std::function<void()> then);
  // One more (or one fewer) read or step queued; the buttons follow.
  void Pending(int change);
  // The step on the queue, after the self-adjust question (offSelfAdjust:
  // the user chose to switch self-adjustment off first).
  void PostStep(size_t digit, bool plus, bool offSelfAdjust);

  QString m_caption;
  std::string m_code;
  int m_address = 0;
  int m_min = 0, m_max = 0;
  int m_decimals = 0;
  int m_value = 0;
  int m_default = 0;
  std::vector<Digit> m_digits;
  QLabel* m_captionLabel = nullptr;
  CxStatic* m_point = nullptr;
  QFont m_font;
  QColor m_background{192, 192, 192};
  QColor m_lit{11, 152, 143};
  bool m_built = false;
  int m_pending = 0;       // reads and steps queued, their completions not yet run
  unsigned m_binding = 0;  // counts the bindings: a read of an earlier one is not shown
  Post m_post;
  std::unique_ptr<CWindowCommands> m_ownQueue;
};

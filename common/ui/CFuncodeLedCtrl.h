#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class Clcd7;
class CxStatic;
class INotifyValueChange;
class QLabel;
class QPushButton;

// One drive parameter shown as the drive's front panel shows it: caption,
// five seven-segment digits and a "+" and "-" per digit; every step writes
// the composed value straight into the drive.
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

  explicit CFuncodeLedCtrl(QWidget* parent = nullptr);
  ~CFuncodeLedCtrl() override;

  // Binds the display to a parameter; with readNow it reads the drive's value
  // here (the parameter's default when the read fails), without it shows the
  // default until ShowValue is given what was read elsewhere.
  void SetFunctionCode(const std::string& code, bool readNow = true);
  // Command 0xE00 + 2i is the "+" of digit i, 0xE00 + 2i + 1 its "-".
  void OnCommand(unsigned id);
  // The value the digits compose.
  int ComposeValue() const;
  // Reads the parameter from the drive again and shows it; false, the
  // display unchanged, when the read fails.
  bool Refresh(int tries = 3);
  // The parameter's register (0 when unbound) and default, for reading it on
  // a window's queue.
  int Address() const { return m_address; }
  int DefaultValue() const { return m_default; }
  // Reads a 16-bit register of the program's drive; safe on any thread.
  static bool ReadDrive(int address, uint32_t& value, int tries);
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
};

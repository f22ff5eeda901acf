#pragma once
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <string>

#include "CDriveWindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// Status row of one digital terminal: a lamp for its state bit, its current
// function and a force button for its bit in the drive's force register.
class CBaseDIDOStatusControl : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6869;
  static constexpr uint16_t kInputForceRegister = 0x031F;
  static constexpr uint16_t kOutputForceRegister = 0x0320;
  // The lamp of a terminal whose state bit is 1 is the grey dot (218), of one
  // whose bit is 0 the green dot (217): the drive's terminals are active low.
  static constexpr int kIconSet = 218;
  static constexpr int kIconClear = 217;

  CBaseDIDOStatusControl(bool isInput, const QString& pin, const QString& ioName, const std::string& code,
                         int bitIndex, QWidget* parent = nullptr);
  ~CBaseDIDOStatusControl() override;

  virtual void CreateAt(const QPoint* position, QWidget* parent);
  // Takes the polled state word; refreshes the function text from the drive.
  // Called on the poll worker.
  bool SetStatus(uint16_t word);
  // The function text of the terminal whose function parameter is code, as
  // the drive has it now (on the poll worker); empty when it cannot be read.
  static QString ReadFunctionText(const std::string& code);
  // Shows a polled state word and function text (on the window's thread).
  void ShowStatus(uint16_t word, const QString& functionText);

  uint16_t ForceRegister() const { return m_forceRegister; }
  int ShownIcon() const { return m_shownIcon; }
  QString FunctionText() const { return m_functionText; }
  QString Pin() const { return m_pin; }
  QCheckBox* ForceButton() const { return m_force; }
  QLabel* Lamp() const { return m_lamp; }
  QLabel* PinLabel() const { return m_pinLabel; }
  QLineEdit* FunctionEdit() const { return m_function; }
  // Reacts to the user's click on the force button: the force register's
  // read and write run on the row's drive queue while the window goes on.
  void OnForce();
  bool IsForcing() const { return m_forcing; }
  // The force caption follows the tick ("强制-H" while ticked) instead of
  // the bit written.
  bool m_captionByTick = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowState();
  void ShowIcon(int id);
  bool BitSet(uint16_t word) const;

  bool m_isInput;
  uint16_t m_forceRegister;
  QString m_pin, m_ioName;
  std::string m_code;
  int m_bit;
  uint16_t m_lastWord = 0;
  QString m_functionText;
  QPixmap m_iconSet, m_iconClear;
  int m_shownIcon = 0;
  QLabel* m_lamp = nullptr;
  QLabel* m_ioLabel = nullptr;
  QLineEdit* m_function = nullptr;
  QCheckBox* m_force = nullptr;
  QLabel* m_pinLabel = nullptr;
  bool m_forcing = false;
};

// Small panel of the oscilloscope view that shows the control word and the
// status word bit by bit at the position the plot reads out.
#pragma once

#include <QDialog>
#include <array>

#include "InterfaceWordDataAgent.h"

class QLabel;

class CWordBitMonitorDlg : public QDialog, public InterfaceWordDataAgent {
  Q_OBJECT
 public:
  explicit CWordBitMonitorDlg(QWidget* parent = nullptr);
  void OnControlWord(int valid, int value) override;
  void OnStatusWord(int valid, int value) override;

  QString TitleText(int row) const;
  QString BitText(int row, int bit) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Show(int row, int valid, int value);
  std::array<QLabel*, 2> m_title{};
  std::array<std::array<QLabel*, 16>, 2> m_bits{};
};

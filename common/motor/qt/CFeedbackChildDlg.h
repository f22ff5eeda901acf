#pragma once
#include "CBaseDialog.h"

class QLabel;
class QLineEdit;

// The encoder panel of the EtherCAT program's feedback page: the encoder
// resolution (pulse encoders, P0030) or the encoder line count (analog
// encoders, P0123).
class CFeedbackChildDlg : public CBaseDialog {
  Q_OBJECT
 public:
  explicit CFeedbackChildDlg(QWidget* parent);

  // Shows the line count for an analog kind, the resolution otherwise.
  void Layout(bool analog);
  // The edits into the members; false (with the parse message) on a bad text.
  bool Take();
  void UpdateControls() override;

  double m_resolution = 1.0;
  double m_lineCount = 1.0;
  QLineEdit* m_resolutionEdit = nullptr;
  QLineEdit* m_lineEdit = nullptr;

 private:
  QWidget* m_resolutionRow = nullptr;
  QWidget* m_lineRow = nullptr;
};

#pragma once
#include <functional>
#include <string>

#include "CDriveWindow.h"
#include "MotorWindowContext.h"
#include "OverloadCurve.h"
#include "OverloadCurveTransfer.h"
#include "TCard.h"

class CListCtrlEdit;
class COverloadCurveChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The function view's card "电机过载保护": the drive's user overload curve
// (55 current levels and their times) shown, edited, loaded from and saved
// to .mto files, uploaded and downloaded; the compressed preview by P0823
// and P0814 and their download; which curve the drive prefers (P0837).
// The drive sequences run on the card's queue, one at a time, step by step:
// their messages, the progress window of the drive's transfer and the
// restart question are shown on the card's thread between two steps, which
// never waits for the drive. The card's drive buttons take no input while
// a sequence runs.
class CMotorOverloadSettingDialog : public TCard, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6897;
  enum : int {
    IDC_SELECTION = 6947, IDC_READ_SELECTION = 6950, IDC_WRITE_SELECTION = 6949, IDC_ID = 6928, IDC_POWER = 6925,
    IDC_LOAD = 6703, IDC_SAVE = 6661, IDC_UPLOAD = 6630, IDC_DOWNLOAD = 6623, IDC_DRIVE = 6933, IDC_MOTOR = 6934,
    IDC_COMPRESSION = 6926, IDC_GAIN = 6911, IDC_PREVIEW = 6927, IDC_WRITE_FACTORS = 6624
  };

  CMotorOverloadSettingDialog(const MotorWindowContext& context, QWidget* parent = nullptr);
  ~CMotorOverloadSettingDialog() override;

  void OnLoadFile();
  void OnSaveFile();
  void OnUpload();
  void OnDownload();
  void OnPreview();
  void OnWriteFactors();
  void OnReadSelection();
  void OnWriteSelection();
  // The check of a new time typed into row r.
  bool CheckTime(int row, const QString& text);

  const OverloadCurveData& Curve() const { return m_curve; }
  const overload::Factors& FactorValues() const { return m_factors; }
  COverloadCurveChart* Chart() const { return m_chart; }
  CListCtrlEdit* List() const { return m_list; }
  // A drive sequence of the card is queued or running, or waits for the
  // user's answer between two of its steps.
  bool Busy() const { return m_busy; }
  bool DriveIdle() const override { return !m_busy && CDriveWindow::DriveIdle(); }

 private:
  void FillList();
  void RedrawCurve();
  void UpdateControls();
  bool TakeControls();
  // A sequence begins (the drive buttons take no input) and ends.
  void Begin();
  void End();
  // The texts a step left; when the sequence does not go on, it ends.
  // Returns whether it goes on.
  bool Continue(const overload::Step& step);
  // The texts of the sequence's last step; the sequence ends.
  void Finish(const overload::Step& step);
  // The wait for the drive's transfer command behind the progress window;
  // next(done) on the card's thread, only while the card exists.
  void WaitForCommand(const char* text, std::function<void(bool done)> next);
  MotorWindowContext m_c;
  bool m_directDrive = false;
  OverloadCurveData m_curve;
  overload::Factors m_factors;
  QComboBox* m_selection = nullptr;
  QLineEdit* m_id = nullptr;
  QLineEdit* m_power = nullptr;
  QRadioButton* m_drive = nullptr;
  QRadioButton* m_motor = nullptr;
  QLineEdit* m_compression = nullptr;
  QLineEdit* m_gain = nullptr;
  COverloadCurveChart* m_chart = nullptr;
  CListCtrlEdit* m_list = nullptr;
  bool m_busy = false;
};

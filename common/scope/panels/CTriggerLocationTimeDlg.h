// The positioning-time dialog: asks the scope view for the settling time
// of the recorded move and the position deviation at its in-position edge.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;

class CTriggerLocationTimeDlg : public QDialog {
  Q_OBJECT
 public:
  using Measure = std::function<void(std::string& settlingMs, std::string& deviation)>;
  explicit CTriggerLocationTimeDlg(Measure measure, QWidget* parent = nullptr);
  // Both results back to "--".
  void Reset();
  void OnCalculate();
  QString SettlingText() const;
  QString DeviationText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Measure m_measure;
  std::string m_settling = "--", m_deviation = "--";
  QLineEdit *m_settlingEdit = nullptr, *m_deviationEdit = nullptr;
};

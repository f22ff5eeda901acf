#pragma once
#include <QDialog>
#include <QString>
#include <string>

class QCheckBox;
class QLabel;

// Selectable row of one digital terminal: a check box with its label and
// the terminal's current function.
class CIOSelectControl : public QDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6870;

  CIOSelectControl(const QString& label, const std::string& code, int channel, QWidget* parent = nullptr);

  virtual void CreateAt(const QPoint* position, QWidget* parent);
  QString GetFunctionText() const { return m_functionText; }
  // The function text as its owner read it.
  void SetFunctionText(const QString& text);
  int Channel() const { return m_channel; }
  QCheckBox* Check() const { return m_check; }
  QLabel* FunctionLabel() const { return m_text; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_label;
  std::string m_code;
  int m_channel;
  QString m_functionText;
  QCheckBox* m_check = nullptr;
  QLabel* m_text = nullptr;
};

#pragma once
#include <QDialog>
#include <QPoint>
#include <QString>
#include <string>

#include "CDBPARAMETER.h"

class QPushButton;

// A small child dialog bound to one drive parameter: caption, input and a
// help button. Cards place it, then read, write and reset it.
class CBaseVariableControl : public QDialog {
  Q_OBJECT
 public:
  explicit CBaseVariableControl(QWidget* parent = nullptr);

  // Copies the catalogue's record of code; an unknown code changes nothing.
  virtual void BindParameter(const std::string& code);
  // Creates the control on parent at position (client coordinates).
  virtual void CreateAt(const QPoint* position, QWidget* parent) {}
  virtual double GetValue() = 0;
  virtual void SetValue(double value) = 0;
  virtual bool WriteToDevice(QString* error) = 0;
  virtual bool ReadFromDevice(QString* error) = 0;
  virtual void RefreshFromRecord() = 0;
  virtual void EnableInput(bool enable) {}

  const std::string& Code() const { return m_code; }
  const CDBPARAMETER& Record() const { return m_record; }
  QPushButton* HelpButton() const { return m_help; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Shows the help page of the bound parameter.
  void OnHelp();
  QPushButton* CreateHelpButton(const QRect& geometry);
  static QString WriteFailedText(const std::string& name);
  static QString ReadFailedText(const std::string& name);

  std::string m_code;
  CDBPARAMETER m_record;
  QPushButton* m_help = nullptr;
};

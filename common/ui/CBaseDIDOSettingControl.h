#pragma once
#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "DriveStep.h"

class QComboBox;
class QLabel;

// Function-assignment row of one digital terminal: its caption and two
// drop-down lists bound to the two parameter codes of its definition.
// Like the parameter-bound controls, its read and write come in halves for
// windows whose drive work runs on their queue (see CBaseVariableControl).
class CBaseDIDOSettingControl : public QDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6196;

  CBaseDIDOSettingControl(const QString& caption, const std::string& firstCode, const std::string& secondCode,
                          QWidget* parent = nullptr);

  virtual void PlaceAt(const QPoint* position, QWidget* parent) {}
  virtual void CreateAt(const QPoint* position, QWidget* parent);
  // Fills both lists with their options, the default selected.
  void LoadOptions();

  // What a read brought, function value first; a list whose read failed
  // or did not come holds nothing.
  struct Reading {
    bool firstRead = false, secondRead = false;
    int64_t first = 0, second = 0;
  };
  // Both selections as their writes (function first): false without text
  // when a list has no selection, and nothing is to be sent.
  bool TakeWrite(DriveStep* step, QString* error) const;
  DriveStep ReadStep(std::shared_ptr<Reading> reading) const;
  void ApplyRead(const Reading& reading);

  QComboBox* FirstList() const { return m_first; }
  QComboBox* SecondList() const { return m_second; }
  QLabel* CaptionLabel() const { return m_captionLabel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void LoadList(QComboBox* list, const std::string& code);

  QString m_caption;
  std::string m_firstCode, m_secondCode;
  QLabel* m_captionLabel = nullptr;
  QComboBox* m_first = nullptr;
  QComboBox* m_second = nullptr;
};

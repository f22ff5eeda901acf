#pragma once
#include <QDialog>
#include <QString>
#include <string>

class QComboBox;
class QLabel;

// Function-assignment row of one digital terminal: its caption and two
// drop-down lists bound to the two parameter codes of its definition.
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
  bool ReadFromDevice(QString* error);
  bool WriteToDevice(QString* error);

  QComboBox* FirstList() const { return m_first; }
  QComboBox* SecondList() const { return m_second; }
  QLabel* CaptionLabel() const { return m_captionLabel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void LoadList(QComboBox* list, const std::string& code);
  bool ReadList(QComboBox* list, const std::string& code, QString* error);
  bool WriteList(QComboBox* list, const std::string& code, QString* error);

  QString m_caption;
  std::string m_firstCode, m_secondCode;
  QLabel* m_captionLabel = nullptr;
  QComboBox* m_first = nullptr;
  QComboBox* m_second = nullptr;
};

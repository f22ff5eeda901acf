#pragma once
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "IntetrfaceDiagramSetting.h"
#include "TCard.h"

class CBaseDIDOSettingControl;
class CBaseVariableControl;
class QPushButton;

// A card of the function view whose parameter-bound controls are read,
// written and reset together, in creation order, by the three page buttons
// at its top ("写入本页参数", "读取本页参数", "重置本页参数"). A read or write
// stops at the first failing control; the one message names its parameter
// code.
class CSettingCard : public TCard, public IntetrfaceDiagramSetting {
  Q_OBJECT
 public:
  static constexpr int kWriteButton = 6559, kReadButton = 6663, kResetButton = 6706;

  explicit CSettingCard(QWidget* parent = nullptr, bool buttons = true);
  ~CSettingCard() override;

  bool ReadPageFromDevice(QString* error) override;
  bool WritePageToDevice(QString* error) override;
  void ResetPage() override;

  // The button handlers: the operation, then one message.
  void OnWrite();
  void OnRead();
  void OnReset() { ResetPage(); }

  QPushButton* Button(int id) const;
  // Controls in their read, write and reset order.
  const std::vector<CBaseVariableControl*>& Controls() const { return m_controls; }
  const std::vector<CBaseDIDOSettingControl*>& Rows() const { return m_rows; }
  // Scale factors kept like every card's (screen size / 1920 x 1080), unused.
  double m_scaleX = 1, m_scaleY = 1;

 protected:
  // Numeric (edit) or option (list) control bound to code at (x, y).
  CBaseVariableControl* AddNumeric(const std::string& code, int x, int y);
  CBaseVariableControl* AddOption(const std::string& code, int x, int y);
  CBaseDIDOSettingControl* AddRow(const QString& caption, const std::string& function, const std::string& polarity,
                                  int x, int y);
  // Read or write the controls in this order (indices in creation order);
  // stops at the first failure like the whole walk.
  bool WalkOrder(const std::vector<int>& order, bool write, QString* error);
  // A failure text naming code: "参数[code]上传失败。" or "...下载失败。".
  static QString FailureText(const std::string& code, bool write);
  QString m_writeDone = QString::fromUtf8("下载成功");
  QString m_readDone = QString::fromUtf8("读取成功");

 private:
  struct Item {
    std::string code;  // the code a failure without a text of its own names
    std::function<bool(QString*)> read, write;
    std::function<void()> reset;
  };
  bool Walk(bool write, QString* error);
  void Place(QWidget* control, int x, int y);

  std::vector<Item> m_items;
  std::vector<CBaseVariableControl*> m_controls;
  std::vector<CBaseDIDOSettingControl*> m_rows;
};

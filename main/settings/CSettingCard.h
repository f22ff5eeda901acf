#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDriveWindow.h"
#include "DriveStep.h"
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
//
// The drive work of a read or write runs on the card's command queue: the
// values to write are taken on the window's thread first (a value that
// cannot be taken refuses the write before anything is sent), what was read
// is shown in the completion. Until then the card's buttons are off and the
// fields a read fills take no input; a read that fails leaves the fields
// from the failing one on as they were.
class CSettingCard : public TCard, public IntetrfaceDiagramSetting, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr int kWriteButton = 6559, kReadButton = 6663, kResetButton = 6706;

  explicit CSettingCard(QWidget* parent = nullptr, bool buttons = true);
  ~CSettingCard() override;

  void ReadPageFromDevice(PageDone done) override;
  void WritePageToDevice(PageDone done) override;
  void ResetPage() override;
  bool PageBusy() const override { return m_busy; }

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
  // One step of a page's walk: its drive part, the code its failure names
  // when the failure has no text of its own (or one naming nothing), and
  // what shows its reading afterwards (may be empty); partial: apply shows
  // what the step read before it failed too (a bound control's reading).
  struct Step {
    std::string code;
    DriveStep run;
    std::function<void()> apply;
    bool partial = false;
  };
  using Steps = std::vector<Step>;

  // Numeric (edit) or option (list) control bound to code at (x, y).
  CBaseVariableControl* AddNumeric(const std::string& code, int x, int y);
  CBaseVariableControl* AddOption(const std::string& code, int x, int y);
  CBaseDIDOSettingControl* AddRow(const QString& caption, const std::string& function, const std::string& polarity,
                                  int x, int y);

  // The reads of these controls (indices in creation order), appended.
  void AddReads(const std::vector<int>& order, Steps* steps) const;
  // Their writes, appended; false with the refusing control's text (the
  // focus in its field) when a value cannot be taken: nothing is to be sent.
  bool AddWrites(const std::vector<int>& order, Steps* steps, QString* error) const;
  // The windows of these controls: what a read of them fills.
  std::vector<QWidget*> Fields(const std::vector<int>& order) const;
  // Every control, in creation order.
  std::vector<int> AllControls() const;
  // A read or write of these controls alone, in this order.
  void ReadControls(const std::vector<int>& order, PageDone done);
  void WriteControls(const std::vector<int>& order, PageDone done);

  // Single transfers of a page's own: a parameter's value by code (its
  // failure names the code unless failure is given), a register (its
  // failure says failure).
  static Step ReadValueStep(const std::string& code, std::shared_ptr<double> value);
  static Step WriteValueStep(const std::string& code, double value, const QString& failure = QString());
  static Step ReadRegisterStep(uint16_t reg, std::shared_ptr<uint32_t> value, const QString& failure);
  static Step WriteRegisterStep(uint16_t reg, uint32_t value, const QString& failure);

  // Runs the steps in order on the queue until the first failure. In the
  // completion: the held widgets (the fields the walk fills) and the card's
  // buttons take input again, what the steps before the failing one read is
  // shown, after(ok) runs (the card's rules), then done. Nothing is started
  // while the page is busy.
  void RunPage(Steps steps, bool write, std::vector<QWidget*> held, std::function<void(bool ok)> after,
               PageDone done);
  // A read or write refused before any traffic: done at once.
  static void Refused(const PageDone& done, const QString& error);

  // A failure text naming code: "参数[code]上传失败。" or "...下载失败。".
  static QString FailureText(const std::string& code, bool write);
  // The card's messages carry no icon.
  void Say(const QString& text);
  QString m_writeDone = QString::fromUtf8("下载成功");
  QString m_readDone = QString::fromUtf8("读取成功");

 private:
  struct Item {
    std::string code;  // the code a failure without a text of its own names
    QWidget* field;
    std::function<bool(DriveStep*, QString*)> take;
    std::function<Step()> read;
    std::function<void()> reset;
  };
  void Place(QWidget* control, int x, int y);

  std::vector<Item> m_items;
  std::vector<CBaseVariableControl*> m_controls;
  std::vector<CBaseDIDOSettingControl*> m_rows;
  bool m_busy = false;
};

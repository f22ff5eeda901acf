#pragma once
#include <QString>
#include <vector>

#include "CDriveWindow.h"
#include "TCard.h"

class CSegmentListModel;
class QLineEdit;
class QPushButton;
class QTableView;

// MAC address writing ("MAC设置"): reads the address the drive keeps at
// 0xFFC0 to 0xFFC3, writes a new one with its CRC, and keeps a pool of
// addresses generated from a start, count and step, each written one
// flagged as used with the time of writing. The pool lives with the card.
// Its reads and writes run on the card's queue; the read and write buttons
// and the address field take no input until their completion.
class CMACSettingChildDialog : public TCard, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6209;
  enum { IDC_START = 6872, IDC_COUNT = 6873, IDC_STEP = 6875, IDC_GENERATE = 6874, IDC_POOL = 1088, IDC_ADDRESS = 6862,
         IDC_READ = 6663, IDC_WRITE = 6559 };
  struct MacItem {
    QString address;
    bool used = false;
    QString usedAt;
  };
  explicit CMACSettingChildDialog(QWidget* parent = nullptr);

  QLineEdit* Edit(int id) const;
  QPushButton* Button(int id) const;
  QTableView* Pool() const { return m_list; }
  CSegmentListModel* Model() const { return m_model; }
  const std::vector<MacItem>& Items() const { return m_items; }

  void OnGenerate();
  void OnRead();
  void OnWrite();

 private:
  void Tell(const QString& text);
  void Hold(bool busy);
  void WriteAddress(const QString& text);
  CSegmentListModel* m_model = nullptr;
  QTableView* m_list = nullptr;
  std::vector<MacItem> m_items;
};

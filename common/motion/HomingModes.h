#pragma once
#include <string>
#include <vector>

// One homing method: the four properties the user picks it by, the number
// the drive knows it by (register 0x132D) and the id of its picture.
struct HomingModeItem {
  std::string origin;
  std::string direction;
  std::string limit;
  std::string finish;
  int method = 0;
  int picture = 0;
};

// Which rows a dialog offers: the main program's homing dialog (38 rows),
// the gantry dialog (the last four of those) or the EtherCAT program's
// homing dialog (the first 33).
enum class HomingTable { kMain, kGantry, kEtherCAT };

std::vector<HomingModeItem> BuildHomingModeTable(HomingTable table);

// The five linked lists of the method selector, without widgets: the four
// property lists narrow the table down to one row, the number list picks
// a row directly. Texts compare whole and case-insensitively; the first row
// in table order wins.
class HomingModeSelector {
 public:
  explicit HomingModeSelector(HomingTable table);

  // Lists: 0 origin, 1 direction, 2 limit, 3 finish, 4 method numbers ("%d").
  enum { kOrigin = 0, kDirection = 1, kLimit = 2, kFinish = 3, kNumber = 4 };
  const std::vector<std::string>& Items(int list) const { return m_items[list]; }
  int Selection(int list) const { return m_sel[list]; }
  const std::vector<HomingModeItem>& Rows() const { return m_rows; }
  // The chosen row, or null (none chosen yet, or the drive's method is not
  // in the table).
  const HomingModeItem* Current() const { return m_current < 0 ? nullptr : &m_rows[m_current]; }
  int CurrentPicture() const { return Current() ? Current()->picture : 0; }

  // The user chose item `index` of a property list: the later lists are
  // filled again and the row lookup runs. Returns the chosen method or -1.
  int SelectProperty(int list, int index);
  // The user (or the start-up read) chose a method number: the property
  // lists show its texts. False when the number is not in the table (the
  // number list then keeps no selection).
  bool SelectMethod(int method);

 private:
  void FillFrom(int list);
  int ResolveMode();
  static int Find(const std::vector<std::string>& list, const std::string& text);
  const std::string& Text(const HomingModeItem& row, int list) const;

  std::vector<HomingModeItem> m_rows;
  std::vector<std::string> m_items[5];
  int m_sel[5] = {-1, -1, -1, -1, -1};
  int m_current = -1;
};

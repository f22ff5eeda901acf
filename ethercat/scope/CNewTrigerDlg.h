// The trigger settings of the EtherCAT program's oscilloscope: triggers A
// and B (none, an analog channel the view offers with its level, a digital
// input or output), their conditions, the logic and the pre-trigger
// position. It writes nothing to the drive; online it reads the slave's
// DI and DO functions on its queue to label the digital objects (they show
// their pins until then). The confirmed choices
// are remembered for the rest of the run.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDriveWindow.h"
#include "ScopeWindowContext.h"

class QComboBox;
class QLabel;
class QLineEdit;

// An analog channel offered as a level trigger.
struct TrigerObj {
  std::string name;
  int32_t minimum = 0;  // raw
  int32_t maximum = 0;
  int32_t code = 0;     // trigger object code: the scope channel 1-4
  double scale = 1.0;
};

// One entry of the object lists.
struct CTrigerObject {
  int32_t code = 0;
  int32_t kind = 0;  // 0 analog or none, 1 bit
  int32_t hasLevel = 0;
  std::string name;
};

class CNewTrigerDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  // reset: start from the remembered settings' first values (no trigger
  // was set in this run).
  CNewTrigerDlg(const ScopeWindowContext& context, const std::vector<TrigerObj>& levels, uint32_t depth, bool reset,
                QWidget* parent = nullptr);
  ~CNewTrigerDlg() override;

  // Trigger A word, A level, B word, B level, logic, pre-trigger depth.
  std::array<int32_t, 6> Results() const { return m_results; }
  const std::vector<CTrigerObject>& Objects() const { return m_objects; }
  void accept() override;
  void OnTriggerAObjectChanged();
  void OnTriggerBObjectChanged();

  QComboBox* ObjectList(int t) const { return t == 0 ? m_objA : m_objB; }
  QComboBox* ConditionList(int t) const { return t == 0 ? m_condA : m_condB; }
  QLineEdit* LevelEdit(int t) const { return t == 0 ? m_levelA : m_levelB; }
  QLabel* RangeLabel(int t) const { return t == 0 ? m_rangeA : m_rangeB; }
  QComboBox* LogicList() const { return m_logic; }
  QLineEdit* PercentEdit() const { return m_percent; }

  // The range text of a level channel and the raw level of a value.
  static std::string FormatTriggerLevelRange(const TrigerObj& c);
  static int32_t LevelToRaw(double level, double scale);
  // Back to the values of a program start.
  static void ResetRemembered();

  // True once the digital objects carry their functions (or none is read).
  bool ObjectsLabelled() const { return m_labelled; }

 private:
  void BuildTriggerObjectList();
  const CTrigerObject* ObjectAt(int index) const;
  const TrigerObj* FindLevelChannel(const std::string& name) const;
  void FillConditions(QComboBox* list, int kind, int firstKey);
  bool TriggerResult(int t, int32_t& word, int32_t& level);

  ScopeWindowContext m_context;
  std::vector<TrigerObj> m_levels;
  std::vector<CTrigerObject> m_objects;
  uint32_t m_depth;
  std::array<int32_t, 6> m_results{};
  bool m_labelled = false;

  QComboBox* m_objA = nullptr;
  QComboBox* m_condA = nullptr;
  QLineEdit* m_levelA = nullptr;
  QLabel* m_rangeA = nullptr;
  QComboBox* m_objB = nullptr;
  QComboBox* m_condB = nullptr;
  QLineEdit* m_levelB = nullptr;
  QLabel* m_rangeB = nullptr;
  QComboBox* m_logic = nullptr;
  QLineEdit* m_percent = nullptr;
};

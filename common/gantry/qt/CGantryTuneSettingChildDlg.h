#pragma once
#include <QPointer>
#include <vector>

#include "CGantryPage.h"
#include "CGantryPositionJogDlg.h"
#include "GantryContext.h"
#include "GantryIni.h"
#include "IGantryParamOwner.h"

class CGantryListCtrl;
class QComboBox;
class QSlider;

// Last step: in its simple mode the response level of both drives and the
// two gantry synchronisation gains; in its expert mode the tuning
// parameter groups of Gantry.ini with their master and slave values, edited
// in place (optionally both at once), read and written on either drive.
// Its trajectory button opens the gantry position JOG.
class CGantryTuneSettingChildDlg : public CGantryPage, public IGantryParamOwner {
  Q_OBJECT
 public:
  enum {
    IDD = 6890, IDC_GROUP = 6900, IDC_LIST = 6695, IDC_COUPLED = 6270, IDC_READ = 6663, IDC_WRITE_MASTER = 6559,
    IDC_WRITE_SLAVE = 6560, IDC_ALL = 6271, IDC_LEVEL_LABEL = 6906, IDC_LEVEL = 6745, IDC_LEVEL_DOWN = 6747,
    IDC_LEVEL_UP = 6748, IDC_LEVEL_SET = 1181, IDC_SLIDER = 6398, IDC_GAIN = 6911, IDC_DERIVATIVE = 6902,
    IDC_GAIN_READ = 6912, IDC_GAIN_WRITE = 6913, IDC_SIMPLE = 6907, IDC_EXPERT = 6908, IDC_LOCAL = 6750,
    IDC_HOST = 6751, IDC_TRAJECTORY = 6922,
  };
  CGantryTuneSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                             QWidget* parent = nullptr);
  ~CGantryTuneSettingChildDlg() override;

  // After a confirmed in-place edit: column 3 master, 4 slave (both with
  // the coupled edit ticked).
  void SetParamValue(int row, int column, int64_t raw) override;
  const std::vector<CGroupGantry>& Groups() const { return m_groups; }
  // The shown rows (parameters of the shown groups, each code once).
  const std::vector<GantrySettingParam*>& Rows() const { return m_rows; }
  CGantryListCtrl* List() const { return m_list; }
  int Level() const { return m_nLevel; }
  CGantryPositionJogDlg* JogDialog() const { return m_jog; }
  void SetInterfaceHost(InterfaceSetpChange* host) { m_pHost = host; }

 public slots:
  void OnGroup(int index);
  void OnMode();
  void OnSelectAll();
  void OnReadTicked();
  void OnWriteTicked(bool master);
  void OnLevelStep(int delta);
  void OnLevelSet();
  void OnGainsRead();
  void OnGainsWrite();
  void OnTrajectory();
  void OnListClicked(int row, int column);

 private:
  void ShowRows();
  GantryContext m_context;
  std::vector<CGroupGantry> m_groups;
  std::vector<GantrySettingParam*> m_rows;
  CGantryListCtrl* m_list = nullptr;
  QSlider* m_slider = nullptr;
  int m_nLevel = 10;
  bool m_linear = false;
  QPointer<CGantryPositionJogDlg> m_jog;
};

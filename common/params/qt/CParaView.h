#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "CDriveWindow.h"
#include "CMyListCtrl.h"
#include "CParaDisplay.h"
#include "ParamTransfer.h"

class CParaModel;
class CParamTransferDlg;
class CParamTarget;
class CTipEdit;
class WatchedCodes;
class QAction;
class QComboBox;
class QLayout;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QCheckBox;

// The parameter editor's form: group tree, parameter list, legend, command
// buttons, access level, search and help pane, and the refresh of the
// current values of the rows on screen.
//
// Its drive work runs on the window's queue: the refresh is the queue's
// watch (the rows on screen about twice a second), and every command's
// reads and writes (the unlock write, the servo check before a download,
// the version lines of a saved file, the motor-parameter store) are
// commands whose messages follow on the window's thread. The transfer
// dialogs run on their own queues and are followed by completion, never by
// a waiting event loop. While a command's work is under way the drive
// commands are disabled.
class CParaView : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  // Control identifiers of the form.
  enum : int {
    kList = 6695, kTree = 2001, kReadTicked = 6696, kWriteTicked = 6697, kResetTicked = 6698,
    kReadSaveAll = 6699, kReadSaveTicked = 6702, kCompareButton = 6778, kAccessLevel = 6355,
    kSearchEdit = 6700, kSearchButton = 6701, kLiveRefresh = 6270
  };
  // Command identifiers.
  enum : int {
    ID_SELECT_ALL = 2014, ID_UNSELECT_ALL = 2015, ID_READ = 2011, ID_WRITE = 2010, ID_OPEN_RECIPE = 2016,
    ID_SAVE_RECIPE = 2017, ID_SAVE_MODIFIED = 2024, ID_COMPARE_FILES = 32820, ID_CUSTOM_GROUPS = 2013,
    ID_PREV_GROUP = 32885, ID_NEXT_GROUP = 32887, ID_SET_VS_CURRENT = 32881, ID_SET_VS_FACTORY = 32882,
    ID_CURRENT_VS_FACTORY = 32883
  };

  // The rest of the refresh between two passes.
  static constexpr int kRefreshRestMs = 510;

  explicit CParaView(CParamTarget& sys, QWidget* parent = nullptr);
  ~CParaView() override;

  CParaDisplay& Display() { return m_display; }
  CParaModel* Model() const { return m_model; }
  CMyListCtrl* List() const { return m_list; }
  QTreeWidget* Tree() const { return m_tree; }
  QComboBox* AccessLevelBox() const { return m_level; }
  CTipEdit* SearchEdit() const { return m_search; }
  QToolButton* CompareButton() const { return m_compare; }
  QTextBrowser* HelpPane() const { return m_help; }
  QPushButton* Button(int id) const;

  int FillGroupTree();
  void ShowTreeSelection();
  void ShowCustomGroup();
  void Search(const QString& text);
  // The watch of the rows on screen (started with the form), and its end.
  void StartRefresh();
  void StopRefresh();
  // A command's drive work is under way (its commands are disabled).
  bool Busy() const { return m_busy; }

  // Commands.
  void OnCommand(int id);
  void SetTickAll(bool ticked);
  void ReadTicked();
  void WriteTicked();
  void ResetTicked();
  void ReadAndSave(bool tickedOnly);
  void OpenRecipe();
  void SaveRecipe();
  void SaveModifiedParams();
  void SaveDriveParams(const std::vector<CDBPARAMETER>& records, QWidget* owner);
  void OnCompareMode(int item);
  void OnCompareFiles();
  void OnCustomGroups();
  void OnPrevGroup();
  void OnNextGroup();
  // The context menu of the list, as it would open now.
  QMenu* BuildContextMenu();

  // Enabled while a drive is connected (the status poll's flag).
  void UpdateConnectedControls();
  // Repaints the list with the values the catalogue holds now.
  void RepaintList();

 signals:
  // A recipe file was opened (its path).
  void RecipeOpened(const QString& path);
  // The drive commands were disabled (true) or enabled again.
  void BusyChanged(bool busy);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void AddSubGroups(QTreeWidgetItem* parent, const std::string& group);
  void SelectTreeItem(QTreeWidgetItem* item, bool byMouse);
  void OnTreeSelection(bool byMouse);
  void OnAccessLevel(int index);
  void OnListClicked(const QModelIndex& index);
  void OnSearchButton();
  void UpdateVisibleRows();
  // The factory check before a list is read or written, then next with the
  // permission (0: the user skipped the factory parameters): whether the
  // drive grants the access already (on the queue), the password, and the
  // unlock write on the queue where the password was given.
  void WithFactoryAccess(const std::vector<CDBPARAMETER>& records, std::function<void(int permission)> next);
  // The factory check, its unlock write, then the read dialog; then(result)
  // once it has ended and been closed. The commands stay disabled till then.
  void RunRead(const std::vector<CDBPARAMETER>& records, int storeMode,
               std::function<void(const paramtransfer::Result&)> then);
  // Opens the transfer dialog; once it has ended: the list repainted, the
  // commands enabled, a stop's omissions told, then(result).
  void RunTransfer(CParamTransferDlg* dlg, bool write, std::function<void(const paramtransfer::Result&)> then);
  // The confirmation and the write dialog of a list, then the EEPROM store
  // of motor parameters.
  void ConfirmAndWrite(const std::vector<CDBPARAMETER>& writes, const std::vector<CDBPARAMETER>& notWritten,
                       bool motor);
  void AskMotorStore();
  // What a stopped transfer did not do (failed, cut short or left out), told.
  void TellNotDone(const paramtransfer::Result& result, bool write);
  // The version lines read on the queue, then the file written.
  void SaveWithDriveHeader(const QString& path, const std::vector<CDBPARAMETER>& records);
  void ApplyCompareMode(int item);
  // One step back or forward in the group history.
  void StepHistory(bool back);
  void SetBusy(bool busy);
  // The current values of every parameter shown, read before a comparison
  // with the drive; then once the read dialog has ended.
  void ReadCurrentValues(std::function<void()> then);
  void Prompt(const QString& text, const QString& caption = QString());
  bool WriteFile(const std::string& path, const std::vector<std::string>& header, const std::vector<CDBPARAMETER>& records);
  QString AskSavePath(const std::string& defaultName, QWidget* owner);

  CParamTarget& m_sys;
  CParaDisplay m_display;
  CParaModel* m_model = nullptr;
  CMyListCtrl* m_list = nullptr;
  QTreeWidget* m_tree = nullptr;
  QTreeWidgetItem* m_root = nullptr;
  QTreeWidgetItem* m_boldItem = nullptr;
  std::map<std::string, QTreeWidgetItem*> m_groupItems;
  QSplitter* m_vsplit = nullptr;
  QSplitter* m_hsplit = nullptr;
  QTextBrowser* m_help = nullptr;
  QComboBox* m_level = nullptr;
  CTipEdit* m_search = nullptr;
  QPushButton* m_searchButton = nullptr;
  QToolButton* m_compare = nullptr;
  QMenu* m_compareMenu = nullptr;
  QCheckBox* m_liveRefresh = nullptr;
  std::map<int, QPushButton*> m_buttons;
  QWidget* m_legend = nullptr;
  std::shared_ptr<WatchedCodes> m_watched;  // the codes the refresh reads
  bool m_refreshing = false;
  bool m_busy = false;
  int m_timer = 0;
  bool m_filling = false;
  // A splitter bar was dragged: the panes keep the sizes the user gave.
  bool m_splitDragged = false;
  // The top row; below the width it needs with the buttons' words, the
  // buttons show only their pictures (the words stay in their tool tips).
  QLayout* m_topRow = nullptr;
  int m_topRowWidthWithWords = -1;
  void FitTopRow();
};

#pragma once
#include <QWidget>
#include <functional>
#include <map>

#include "FunctionLinks.h"

class CCardContainerDlg;
class CSplitterControl;
class CSysParam;
class CWebWnd;
class QDialog;
class QTreeWidget;
class QTreeWidgetItem;

// The function view: a tree of the drive's functions for the connected
// model family on the left, the chosen function's card in the card
// container on the right, and the help pane below the cards.
//
// Cards belong to their own subsystems; each registers a maker under its
// template number, and the tree offers a card item only when its card could
// be made (the wizard, mode and preset items stay, without a card).
class CFunctionDiagramView : public QWidget {
  Q_OBJECT
 public:
  enum Family { kPulse, kEtherCAT, kProfinet };
  using CardMaker = std::function<QDialog*(CSysParam& sys, QWidget* container, const FunctionLinks& links)>;

  // The card makers known to every function view.
  static void RegisterCard(unsigned templateId, CardMaker maker);
  static Family FamilyOf(int modelCode);

  CFunctionDiagramView(CSysParam& sys, QWidget* parent = nullptr);
  ~CFunctionDiagramView() override;

  // What the cards reach: this view's pages and the main frame's dialogs.
  const FunctionLinks& Links() const { return m_links; }

  // Runs when the EtherCAT item is clicked (the frame installs its opener).
  std::function<void()> m_startNetworkProgram;

  void OnInitialUpdate();
  void BuildFunctionTree();
  void LayoutPanes();
  // Clicks on an item's icon or label; elsewhere on the row nothing happens.
  void OnTreeClick(QTreeWidgetItem* item);
  void OnSplitterMoved(int id, int delta);
  void ShowPresetPositionPage();
  void ShowPresetSpeedPage();
  void ShowAnalogInputPage();
  void ShowDigitalIoPage();
  void StartNetworkProgram();

  QTreeWidget* Tree() const { return m_tree; }
  CCardContainerDlg* Container() const { return m_container; }
  CWebWnd* HelpPane() const { return m_html; }
  // The item with this label, or null.
  QTreeWidgetItem* FindItem(const QString& label) const;
  // The card of an item (null for groups and items without a card).
  QDialog* CardOf(QTreeWidgetItem* item) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const char* label, int image);
  // Adds a card item; keep: the item stays without a card when none is made.
  QTreeWidgetItem* AddCardItem(QTreeWidgetItem* parent, const char* label, int image, unsigned templateId, bool keep);
  void ShowItemCard(QTreeWidgetItem* item);

  CSysParam& m_sys;
  FunctionLinks m_links;
  QTreeWidget* m_tree = nullptr;
  CCardContainerDlg* m_container = nullptr;
  CWebWnd* m_html = nullptr;
  CSplitterControl* m_vBar = nullptr;
  CSplitterControl* m_hBar = nullptr;
  int m_treeWidth = 0;
  int m_topHeight = 0;
  float m_ratio = 5.0f;
  QTreeWidgetItem* m_root = nullptr;
  QTreeWidgetItem* m_presetPosition = nullptr;
  QTreeWidgetItem* m_presetSpeed = nullptr;
  QTreeWidgetItem* m_analogInput = nullptr;
  QTreeWidgetItem* m_digital = nullptr;
  QTreeWidgetItem* m_network = nullptr;
};

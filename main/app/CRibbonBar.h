#pragma once
#include <QString>
#include <QWidget>
#include <vector>

class QAction;
class QTabWidget;
class QHBoxLayout;
class QToolButton;
class QMenu;
class CRibbonPanel;

// The tabbed tool bar at the top of the main frame: one category (tab) of
// panels, each a row of command buttons with its title below, and the
// application menu button at the left. Panels that do not fit the width
// shrink, the rightmost first: large buttons become small ones, then whole
// panels collapse into one button with a menu.
class CRibbonBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWindowId = 59398;

  struct Button {
    QAction* action;
    bool large;
    // Stays a button of its own when its panel collapses.
    bool kept = false;
  };

  explicit CRibbonBar(QWidget* parent = nullptr);

  void AddCategory(const QString& caption);
  bool HasCategory() const { return m_category != nullptr; }
  void AddPanel(const QString& title, const std::vector<Button>& buttons);
  void SetCategoryCaption(const QString& caption);
  QString CategoryCaption() const;
  QMenu* ApplicationMenu() const { return m_appMenu; }
  // The button of a command, or null.
  QToolButton* ButtonOf(QAction* action) const;
  const std::vector<CRibbonPanel*>& Panels() const { return m_panelList; }
  // Fits the panels into the category's width.
  void FitPanels();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTabWidget* m_tabs = nullptr;
  QWidget* m_category = nullptr;
  QHBoxLayout* m_panels = nullptr;
  QMenu* m_appMenu = nullptr;
  std::vector<CRibbonPanel*> m_panelList;
};

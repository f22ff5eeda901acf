#pragma once
#include <QColor>
#include <QStatusBar>
#include <vector>

class QLabel;

// A status bar of fixed panes, each with an identifier and a width, a text
// and a background colour. A text wider than its pane is cut with an
// ellipsis and shown whole as the pane's tip. A double-click on a pane sends
// the pane's identifier as a command.
class CPaneStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  CPaneStatusBar(std::vector<int> ids, const std::vector<int>& widths, QWidget* parent = nullptr);

  int PaneCount() const { return static_cast<int>(m_panes.size()); }
  void SetPane(int index, const QString& text, const QColor& background);
  // The whole text, as set (the pane may show it cut).
  QString PaneText(int index) const;
  QColor PaneColor(int index) const;
  QLabel* Pane(int index) const { return m_panes[static_cast<size_t>(index)]; }

 signals:
  void paneCommand(int id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowText(int index);

  std::vector<int> m_ids;
  std::vector<QLabel*> m_panes;
  std::vector<QString> m_texts;
};

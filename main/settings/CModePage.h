#pragma once
#include <functional>
#include <vector>

#include "CModeDiagram.h"
#include "TCard.h"

class QPushButton;
class QTabWidget;

// What the mode pages and the commissioning wizard share: the block diagram
// across the top (at the page's origin, so its blocks are page
// coordinates), the three buttons that write, read or reset the card in
// front, and the tab window of cards. A left press anywhere on the page or
// its children is tested against the link blocks first; the press then goes
// on to the window under the cursor.
class CModePage : public TCard {
  Q_OBJECT
 public:
  static constexpr int kWriteButton = 6559, kReadButton = 6663, kResetButton = 6706, kTabId = 17404;
  // Template geometry in dialog units.
  struct Layout {
    int diagramHeight;
    int buttonY;       // -1: no buttons row (the wizard's sit under the diagram)
    int placeholderY;
  };
  // A link: its blocks (numbers from 1), and the action, run once when the
  // point lies in any of them.
  struct Link {
    std::vector<int> blocks;
    std::function<void()> action;
  };

  CModePage(const Layout& layout, QWidget* parent = nullptr);
  ~CModePage() override;

  CModeDiagram* Diagram() const { return m_diagram; }
  QTabWidget* Tabs() const { return m_tabs; }
  QPushButton* Button(int id) const;
  QPoint Dpi() const { return m_dpi; }

  // The host routing of the three buttons to the card in front; a card that
  // is not a setting card is left alone. A read or write runs on the card's
  // queue; the page's three buttons are off until its completion, which
  // shows the one message.
  void OnWrite();
  void OnRead();
  void OnReset();
  // Runs the links whose blocks contain the page point; true when one acted.
  bool HitTest(const QPoint& pagePoint);

  static int DluX(int v) { return v * 3 / 2; }
  static int DluY(int v) { return v * 13 / 8; }

 protected:
  void AddCard(QWidget* card, const QString& label);
  void BuildDiagram(const std::vector<CModeDiagram::Block>& blocks,
                    const std::vector<CModeDiagram::Connector>& connectors);
  void SetLinks(std::vector<Link> links) { m_links = std::move(links); }
  // A link that brings tab index to the front.
  std::function<void()> ShowTab(int index);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EnableButtons(bool on);
  // The card's read or write; done's outcome shown with success.
  void RunOnCard(bool write, const QString& success);
  CModeDiagram* m_diagram = nullptr;
  QTabWidget* m_tabs = nullptr;
  QWidget* m_placeholder = nullptr;
  std::vector<Link> m_links;
  QPoint m_dpi{125, 125};
};

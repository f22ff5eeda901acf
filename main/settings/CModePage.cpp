#include "CModePage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include "CPrompt.h"
#include "DisplayDpi.h"
#include "IntetrfaceDiagramSetting.h"

CModePage::CModePage(const Layout& layout, QWidget* parent) : TCard(parent) {
  m_diagram = new CModeDiagram(this);
  m_diagram->setObjectName("6516");
  m_diagram->setGeometry(0, 0, DluX(771), DluY(layout.diagramHeight));
  m_dpi = displaydpi::Of(this);
  if (layout.buttonY >= 0) {
    const struct {
      int id, x;
      const char* text;
    } kButtons[] = {{kWriteButton, 7, "写入本页参数"}, {kReadButton, 85, "读取本页参数"}, {kResetButton, 163, "重置本页参数"}};
    for (const auto& b : kButtons) {
      auto* button = new QPushButton(QString::fromUtf8(b.text), this);
      button->setObjectName(QString::number(b.id));
      button->setAutoDefault(false);
      button->setGeometry(DluX(b.x), DluY(layout.buttonY), DluX(62), DluY(14));
      connect(button, &QPushButton::clicked, this, [this, id = b.id] {
        if (id == kWriteButton) OnWrite();
        if (id == kReadButton) OnRead();
        if (id == kResetButton) OnReset();
      });
    }
  }
  m_placeholder = new QWidget(this);
  m_placeholder->setObjectName("6737");
  m_placeholder->setGeometry(DluX(6), DluY(layout.placeholderY), DluX(771), DluY(371));
  m_tabs = new QTabWidget(m_placeholder);
  m_tabs->setObjectName(QString::number(kTabId));
  m_tabs->setGeometry(0, 0, m_placeholder->width(), m_placeholder->height());
  m_tabs->setDocumentMode(false);
  resize(DluX(785), m_placeholder->geometry().bottom() + 8);
  qApp->installEventFilter(this);
}

CModePage::~CModePage() {
  qApp->removeEventFilter(this);
  if (m_tabs) m_tabs->clear();
}

QPushButton* CModePage::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CModePage::AddCard(QWidget* card, const QString& label) { m_tabs->addTab(card, label); }

void CModePage::BuildDiagram(const std::vector<CModeDiagram::Block>& blocks,
                             const std::vector<CModeDiagram::Connector>& connectors) {
  m_diagram->Build(blocks, connectors, m_dpi);
  m_diagram->repaint();
}

std::function<void()> CModePage::ShowTab(int index) {
  return [this, index] {
    if (index < m_tabs->count()) m_tabs->setCurrentIndex(index);
  };
}

void CModePage::EnableButtons(bool on) {
  for (int id : {kWriteButton, kReadButton, kResetButton})
    if (QPushButton* b = Button(id)) b->setEnabled(on);
}

void CModePage::RunOnCard(bool write, const QString& success) {
  auto* card = dynamic_cast<IntetrfaceDiagramSetting*>(m_tabs->currentWidget());
  if (!card || card->PageBusy()) return;
  EnableButtons(false);
  // Runs only while the card exists; the card is a page of this page's tabs.
  auto done = [this, success](bool ok, const QString& error) {
    EnableButtons(true);
    CPrompt::Instance()->Show(this, ok ? success : error, QString(), CPrompt::kOk, CPrompt::kNoIcon);
  };
  if (write) card->WritePageToDevice(done);
  else card->ReadPageFromDevice(done);
}

void CModePage::OnWrite() { RunOnCard(true, QString::fromUtf8("下载成功")); }

void CModePage::OnRead() { RunOnCard(false, QString::fromUtf8("读取成功")); }

void CModePage::OnReset() {
  auto* card = dynamic_cast<IntetrfaceDiagramSetting*>(m_tabs->currentWidget());
  if (card && !card->PageBusy()) card->ResetPage();
}

bool CModePage::HitTest(const QPoint& point) {
  bool acted = false;
  for (const Link& link : m_links) {
    bool inside = false;
    for (int b : link.blocks) inside = inside || m_diagram->BlockRect(b).contains(point);
    if (!inside) continue;
    acted = true;
    if (link.action) link.action();
  }
  return acted;
}

bool CModePage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    auto* e = static_cast<QMouseEvent*>(event);
    // An ignored press travels on to the parents: it is tested once, where
    // it arrives first (the deepest widget under the cursor).
    const QPoint global = w ? e->globalPosition().toPoint() : QPoint();
    if (w && e->button() == Qt::LeftButton && (w == this || isAncestorOf(w)) && isVisible() &&
        !w->childAt(w->mapFromGlobal(global)))
      HitTest(mapFromGlobal(global));
  }
  return TCard::eventFilter(watched, event);
}

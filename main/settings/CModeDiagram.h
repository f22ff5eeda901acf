#pragma once
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

// A block diagram drawn from tables in design units of 1/125 inch: boxes,
// circles, capsules and plain labels joined by connectors between their
// anchors, with via points and arrowheads. Each design value becomes
// trunc(value x dpi / 125) pixels on its own, so a block's right edge is its
// converted left plus its converted width.
class CModeDiagram : public QWidget {
  Q_OBJECT
 public:
  enum Kind { kBox = 0, kCircle = 1, kTerminal = 3, kLabel = 9 };
  enum Anchor { kCentre = 1, kLeft = 10, kRight = 11, kTop = 12, kBottom = 15 };
  struct Block {
    const char* text;
    Kind kind;
    int left, top, width, height;
    bool link;
  };
  struct Connector {
    Connector(int from, Anchor fromAnchor, int to, Anchor toAnchor, std::vector<QPoint> via = {}, bool arrow = true,
              const char* text = nullptr, QColor textColor = QColor(72, 61, 139))
        : from(from), fromAnchor(fromAnchor), to(to), toAnchor(toAnchor), via(std::move(via)), arrow(arrow),
          text(text), textColor(textColor) {}
    int from;  // block numbers from 1
    Anchor fromAnchor;
    int to;
    Anchor toAnchor;
    std::vector<QPoint> via;  // design units
    bool arrow;
    const char* text;
    QColor textColor;
  };

  explicit CModeDiagram(QWidget* parent = nullptr);

  // Builds the diagram at this resolution (horizontal, vertical dpi).
  void Build(const std::vector<Block>& blocks, const std::vector<Connector>& connectors, QPoint dpi);
  static int Convert(int value, int dpi) { return static_cast<int>(static_cast<long long>(value) * dpi / 125); }

  int BlockCount() const { return static_cast<int>(m_blocks.size()); }
  const Block& BlockAt(int number) const { return m_blocks[static_cast<size_t>(number - 1)]; }
  // The block's rectangle in pixels (number from 1); its right and bottom
  // edges lie outside.
  QRect BlockRect(int number) const;
  // The number of the block with this text (0 when none).
  int BlockNumber(const QString& text) const;
  // A connector's path in pixels: start anchor, via points, end anchor.
  std::vector<QPoint> Path(int connector) const;
  int ConnectorCount() const { return static_cast<int>(m_connectors.size()); }
  const Connector& ConnectorAt(int index) const { return m_connectors[static_cast<size_t>(index)]; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint AnchorPoint(int block, Anchor anchor) const;
  std::vector<Block> m_blocks;
  std::vector<Connector> m_connectors;
  QPoint m_dpi{125, 125};
};

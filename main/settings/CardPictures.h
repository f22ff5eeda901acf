#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

// The cards' signal-path pictures, drawn by the program: a caption-less
// diagram of boxes in a row, an optional box above a summing point in
// front of them, arrows between, white around.
namespace cardpictures {

// A line from a to b with a filled head at b in the pen's colour.
void Arrow(QPainter& p, QPointF a, QPointF b);

// width x height picture: an input arrow, a summing point fed by a box
// above it (when feed), then the boxes named by labels, the output named out.
QImage SignalPath(int width, int height, bool feed, const QStringList& labels, const QString& out);

// A signal path drawn around controls already placed on it: the input arrow
// from start, the summing point fed by the box above (when above is valid),
// then the boxes in their order along the line through their middle, each
// with its label under it, and the output named out. Rectangles are in the
// picture's own coordinates.
struct PathBox {
  QRect rect;
  QString label;
};
QImage SignalPathAround(int width, int height, int start, const QRect& above, const std::vector<PathBox>& boxes,
                        const QString& out);
// The rectangle a box draws round a control at this place in the picture.
QRect AroundControl(const QRect& control);

// The position command over time: the input (blue) and its average-filtered
// (green, lagging t) and FIR-filtered (orange, lagging 3t) forms.
QImage FilterChart(int width, int height);
// A small schematic of a transmission (ball screw, disc, belt, rack and
// pinion, roller belt by index).
QImage Transmission(int kind, int width, int height);

}  // namespace cardpictures

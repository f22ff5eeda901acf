#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the programs put the windows they open beside the main frame.
namespace placement {

// The top-left corner of a window of outer size `size` centred on `on`,
// moved so the whole window lies inside `area` (its top-left corner inside
// when the window is larger than the area).
QPoint CentredInside(const QRect& on, const QSize& size, const QRect& area);

// Shows a top-level window centred on `frame` once its layout has given it
// its size, kept inside the available area of the screen the frame is on.
// A window taller or wider than that area is made to fit it.
void ShowCentred(QWidget* window, QWidget* frame);

}  // namespace placement

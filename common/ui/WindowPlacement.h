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

// The outer rectangle of `frame` on the screen as it stands or is about to
// stand: a frame asked to be maximised covers the screen's available area
// even before the window manager has given it that size.
QRect FrameRect(QWidget* frame);

// Shows a top-level window centred on `frame` once its layout has given it
// its size, kept inside the available area of the screen the frame is on.
// A window taller or wider than that area is made to fit it. With `region`
// (a part of the frame, such as its document area) the window is centred on
// that part and kept inside it.
void ShowCentred(QWidget* window, QWidget* frame, QWidget* region = nullptr);

// Places a dialog that is about to run modally as ShowCentred does, and
// again once it is shown; the caller runs it.
void PlaceCentred(QWidget* window, QWidget* frame);

}  // namespace placement

#pragma once
// Where an emergency stop's stand-in goes while a modal dialog is up: plain
// rectangle work in screen coordinates, apart from the windows it is for.
#include <QPoint>
#include <QRect>
#include <vector>

namespace estopreach {

// The part of `control` that shows, as one rectangle holding `centre`,
// clear of every rectangle of `over` (the windows lying over it); null
// when `centre` lies under one of them.
QRect VisiblePart(const QRect& control, const QPoint& centre, const std::vector<QRect>& over);

// Where a stand-in for `control`, which the user cannot see, goes: whole on
// one of `screens`, outside `dialog` and clear of each rectangle of `hard`
// (the open modal dialogs, the stand-ins already placed); clear of `soft`
// too (the program's other windows) wherever some place is. Of those, one just
// beside the dialog comes first, nearest to the control; where no side of
// the dialog has room, the place nearest to the control anywhere else on
// the screens (over the window the control is in, a corner of a screen).
// Null when no screen has room outside the dialogs.
QRect Beside(const QRect& dialog, const QRect& control, const std::vector<QRect>& screens,
             const std::vector<QRect>& hard, const std::vector<QRect>& soft);

}  // namespace estopreach

#pragma once

class QAction;
class QPoint;
class QWidget;

// Keeps every emergency-stop control one click away while a popup (a
// drop-down list, a menu, a completer) holds the mouse: a press on a marked
// control closes the popups and makes that control's click there and then,
// where the popup would have taken the press for its own closing.
namespace estopreach {

// Marks a button, or an action whose tool buttons are to be reached.
void Mark(QWidget* button);
void Mark(QAction* action);

// The marked control at a screen position (the button, or a tool button of
// a marked action), enabled and shown; null when there is none.
QWidget* ControlAt(const QPoint& globalPosition);

}  // namespace estopreach

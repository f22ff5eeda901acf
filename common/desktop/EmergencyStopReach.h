#pragma once

class QAction;
class QDialog;
class QPoint;
class QWidget;

// Keeps every emergency-stop control one click away whatever the program
// has open.
// - A popup (a drop-down list, a menu, a completer) holds the mouse: a
//   press on a marked control closes the popups and makes that control's
//   click there and then, where the popup would have taken the press for
//   its own closing.
// - A modal dialog (a message box, a settings dialog, a progress window, a
//   file chooser) keeps the mouse from every other window until it is
//   closed (Qt drops those presses before any filter sees them): while it
//   is up, each marked control it blocks gets one stand-in, a window of
//   the dialog's own that takes the click for the control: over the part
//   of the control that shows, or, where a window of the program's (the
//   dialog or another) covers it, just beside the dialog.
namespace estopreach {

// The object name of a stand-in window.
constexpr const char* kStandInName = "tw_emergencyStopStandIn";

// Marks a button, or an action whose tool buttons are to be reached.
void Mark(QWidget* button);
void Mark(QAction* action);

// The marked control at a screen position (the button, or a tool button of
// a marked action), enabled and shown; null when there is none.
QWidget* ControlAt(const QPoint& globalPosition);

// Runs a modal dialog's own loop (its exec()) and returns its result: every
// modal dialog of the programs runs this way. Nothing happens before that
// loop runs: from it, each marked control the dialog blocks gets one
// stand-in. A control whose centre is in sight: over the part of it that
// shows, clear of the windows lying over the rest. One under a window of the
// program's, the dialog's or another (a modeless window): just outside the
// frame of the modal dialog over it, or else of this one, on the side
// nearest to it, whole on the screen and clear of the program's other
// windows where it can be; where no side has room, the nearest place
// elsewhere on the screen (over the control's own window, a corner); none
// where the screen has no room outside the dialogs. One under another
// program's window, or where the program cannot tell what covers it, none.
// The stand-ins are kept where a dialog, a window or the control is moved,
// gone when the dialog hides and, at the latest, when its loop returns. The dialog keeps its
// modality, the keyboard and its answer. A stand-in is a tool-tip window:
// no platform makes it the active window, and it is shown only while the
// program is the active one, so it never stands in the way of another
// program the user turns to.
int Exec(QDialog& dialog);

// Shows a dialog modal without a loop of its own (a progress window that
// its work closes), with the same stand-ins from the loop it was shown
// from until it hides.
void ShowModal(QDialog& dialog);

}  // namespace estopreach

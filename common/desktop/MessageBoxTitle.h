#pragma once

class QMessageBox;
class QString;

// A message box sizes itself to its text; a short text leaves the title bar
// too narrow for the caption beside the frame's buttons. This keeps the box
// as wide as `title` needs. Call it last, after the icon and buttons are
// set: they rebuild the box's grid.
void KeepTitleReadable(QMessageBox& box, const QString& title);

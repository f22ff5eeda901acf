#pragma once

class QObject;

// Gives every modal dialog the frame of a dialog: a title with the system
// menu and the close button, no minimise or maximise button. A dialog
// whose owner took its close button away keeps it away. Installed once on
// the application; the frame is set just before the dialog first shows. A
// modal dialog that a window manager minimises or maximises all the same
// is put back as it was shown.
void InstallDialogFrames();
// True when the object is the filter InstallDialogFrames installed.
bool IsDialogFrameFilter(const QObject* object);

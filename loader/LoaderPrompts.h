#pragma once
#include <QString>

class QWidget;

// Message boxes and the file chooser of the loader's window. The real ones
// are the default; tests install a scripted one.
class ILoaderPrompts {
public:
    virtual ~ILoaderPrompts() = default;
    // A message box with the program's name as caption and an OK button.
    virtual void Message(QWidget* parent, const QString& text) = 0;
    // A file-open dialog; an empty result when the user cancels.
    virtual QString OpenFile(QWidget* parent, const QString& title, const QString& filter) = 0;
};

// The prompts in use (the real ones unless replaced); never null.
ILoaderPrompts* LoaderPrompts();
// Replaces the prompts; nullptr restores the real ones. Not owned.
void SetLoaderPrompts(ILoaderPrompts* prompts);

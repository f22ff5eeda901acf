// Error messages of the trace library go through one replaceable prompt, so
// tests can record them instead of opening a message box.
#pragma once

#include <QString>

#include <functional>

class QWidget;

using TraceErrorPrompt = std::function<void(QWidget* owner, const QString& text)>;

// Shows an error message (empty caption, error icon) owned by the window.
void TraceShowError(QWidget* owner, const QString& text);

// Replaces the prompt; an empty function restores the message box.
void SetTraceErrorPrompt(TraceErrorPrompt prompt);

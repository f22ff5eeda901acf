#include "TracePrompt.h"

#include <QMessageBox>

namespace {
TraceErrorPrompt& prompt()
{
    static TraceErrorPrompt p;
    return p;
}
}  // namespace

void TraceShowError(QWidget* owner, const QString& text)
{
    if (prompt()) {
        prompt()(owner, text);
        return;
    }
    QMessageBox::critical(owner, QString(), text);
}

void SetTraceErrorPrompt(TraceErrorPrompt p)
{
    prompt() = std::move(p);
}

#include "LoaderPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "MessageBoxTitle.h"

namespace {

class RealPrompts : public ILoaderPrompts {
public:
    void Message(QWidget* parent, const QString& text) override
    {
        const QString title = QStringLiteral("Morrowgate");
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        KeepTitleReadable(box, title);
        box.exec();
    }
    QString OpenFile(QWidget* parent, const QString& title, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter, nullptr, QFileDialog::ReadOnly);
    }
};

RealPrompts g_real;
ILoaderPrompts* g_current = &g_real;

} // namespace

ILoaderPrompts* LoaderPrompts() { return g_current; }
void SetLoaderPrompts(ILoaderPrompts* prompts) { g_current = prompts ? prompts : &g_real; }

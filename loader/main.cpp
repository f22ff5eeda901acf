// Morrowgate: downloads firmware packages into a drive through its boot loader.
#include <QApplication>
#include <QStringList>

#include "CComPortTable.h"
#include "CMorrowgateDlg.h"
#include "CSingleInstance.h"
#include "DialogFrames.h"
#include "EmergencyStopReach.h"
#include "QtTranslations.h"
#include "ProgramFolder.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morrowgate"));
    // A second start brings the running copy to the front and ends.
    CSingleInstance instance(QStringLiteral("Morrowgate"));
    if (!instance.Claim())
        return 0;
    // --data-dir DIR: config.dat, config.ini and log.txt from DIR instead of
    // the program's folder.
    const QStringList args = QApplication::arguments();
    const int at = static_cast<int>(args.indexOf(QStringLiteral("--data-dir")));
    if (at >= 0 && at + 1 < args.size())
        SetProgramFolder(args[at + 1].toStdString());
    CComPortTable::LoadAliases();
    // The window's texts are Chinese: Qt's own buttons and file dialogs
    // speak it too, and its message boxes and file dialogs get a dialog's frame.
    LoadQtTranslations(2052);
    InstallDialogFrames();
    // Its message boxes and file dialogs carry the program's picture too.
    QApplication::setWindowIcon(LoaderIcon());
    CMorrowgateDlg dialog;
    QObject::connect(&instance, &CSingleInstance::activateRequested, &dialog, [&dialog] {
        dialog.showNormal();
        dialog.raise();
        dialog.activateWindow();
    });
    estopreach::Exec(dialog);
    return 0;
}

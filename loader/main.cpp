// Morrowgate: downloads firmware packages into a drive through its boot loader.
#include <QApplication>
#include <QStringList>

#include "CComPortTable.h"
#include "CMorrowgateDlg.h"
#include "ProgramFolder.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morrowgate"));
    // --data-dir DIR: config.dat, config.ini and log.txt from DIR instead of
    // the program's folder.
    const QStringList args = QApplication::arguments();
    const int at = static_cast<int>(args.indexOf(QStringLiteral("--data-dir")));
    if (at >= 0 && at + 1 < args.size())
        SetProgramFolder(args[at + 1].toStdString());
    CComPortTable::LoadAliases();
    CMorrowgateDlg dialog;
    dialog.exec();
    return 0;
}

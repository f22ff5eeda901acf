#pragma once
#include <QDialog>

#include "DownloadSequence.h"

class CLabel;
class QCheckBox;
class QIcon;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The program's picture (the firmware loader's icon of the suite's set).
QIcon LoaderIcon();

// The loader's one window: port, rate and station, the package and its
// records, the download with its progress, step log and result.
class CMorrowgateDlg : public QDialog, public CDownloadOwner {
    Q_OBJECT
public:
    explicit CMorrowgateDlg(QWidget* parent = nullptr);
    ~CMorrowgateDlg() override;

    // The stations a download may address: one drive each (0 is the
    // broadcast, the addresses above these are reserved on the line).
    static constexpr int kFirstStation = 1;
    static constexpr int kLastStation = 247;

    void PostLoaderMessage(const LoaderMessage& message) override;

    // The handlers, public so that tests drive them as the buttons do.
    void OnStart();
    void OnOK();
    void OnBrowse();
    void RefreshPorts();
    void FitPortList();
    void FillFirmwareList();

    // Controls, by their role.
    QComboBox* m_linkType;
    QLineEdit* m_stationEdit;
    QComboBox* m_portCombo;
    QComboBox* m_baudCombo;
    QLabel* m_onlineDevice;
    QPlainTextEdit* m_pathEdit;
    QPushButton* m_browseButton;
    QCheckBox* m_runAfterCheck;
    QTreeWidget* m_recordList;
    QPlainTextEdit* m_stepLog;
    QProgressBar* m_progress;
    QLabel* m_progressText;
    CLabel* m_status;
    QPushButton* m_startButton;
    QPushButton* m_refreshButton;
    QPushButton* m_closeButton;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnProgressMessage(int wparam, long lparam, long total);
    void OnStepMessage(const LoaderMessage& message);
    void OnRecordItemChanged(QTreeWidgetItem* item, int column);
    void SetInputsEnabled(bool enabled);
    void AppendLog(const std::string& text, bool separateOnlyWhenBothNonEmpty);
    bool m_filling = false;
};

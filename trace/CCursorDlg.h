// The modeless dialog that lists the cursor values of a trace window and
// switches between vertical and horizontal cursors and the A-B lock.
#pragma once

#include "CursorInfo.h"

#include <QDialog>
#include <QFont>
#include <QPointer>

class QCheckBox;
class QRadioButton;
class QTableWidget;

class CCursorDlg : public QDialog
{
    Q_OBJECT
public:
    // Control identifiers of the dialog template.
    static constexpr int IDD = 131;
    static constexpr int IDC_RADIO_VERT = 1012;
    static constexpr int IDC_RADIO_HORZ = 1013;
    static constexpr int IDC_LIST_HORZ = 1014;
    static constexpr int IDC_CHECK_LOCK = 1015;
    static constexpr int IDC_LIST_VERT = 1016;

    CCursorDlg();
    ~CCursorDlg() override;

    // Builds the dialog (hidden) as a window of the parent.
    bool Create(unsigned templateId, QWidget* parent);
    bool IsCreated() const { return m_created; }

    void SetNotify(QObject* target, int message);

    // Kind 2 shows the vertical table, kind 3 the horizontal one.
    void SelectList(int kind);
    void UpdateVertical(const XCursorArray& rows);
    void UpdateHorizontal(const YCursorArray& rows);

    int GetLock() const { return m_lock; }
    void SetLock(int lock);

    QTableWidget* VerticalList() const { return m_vertList; }
    QTableWidget* HorizontalList() const { return m_horzList; }
    QRadioButton* VerticalButton() const { return m_vertButton; }
    QRadioButton* HorizontalButton() const { return m_horzButton; }
    QCheckBox* LockBox() const { return m_lockBox; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void notify(int code);
    void showList(bool vertical);
    void onVertical();
    void onHorizontal();
    void onLock();

    bool m_created = false;
    int m_lock = 0;
    QTableWidget* m_vertList = nullptr;
    QTableWidget* m_horzList = nullptr;
    QRadioButton* m_vertButton = nullptr;
    QRadioButton* m_horzButton = nullptr;
    QCheckBox* m_lockBox = nullptr;
    QFont m_font;
    QPointer<QObject> m_target;
    int m_message = 0;
};

#include "CCursorDlg.h"

#include "SuiteFonts.h"

#include "TraceMessageEvent.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Dialog units of the template's 8-point font at 96 DPI.
int dluX(int x) { return x * 3 / 2; }
int dluY(int y) { return y * 13 / 8; }

QRect dluRect(int x, int y, int w, int h)
{
    return QRect(dluX(x), dluY(y), dluX(w), dluY(h));
}

QString fmt3(float v)
{
    return QString::asprintf("%0.3f", double(v));
}

void setupTable(QTableWidget* table, const QStringList& titles, int firstWidth, int otherWidth)
{
    table->setColumnCount(titles.size());
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(16);
    table->verticalHeader()->setMinimumSectionSize(16);
    table->setShowGrid(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnWidth(0, firstWidth);
    for (int c = 1; c < titles.size(); ++c)
        table->setColumnWidth(c, otherWidth);
}

void setCell(QTableWidget* table, int row, int col, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(col == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
    table->setItem(row, col, item);
}

}  // namespace

CCursorDlg::CCursorDlg() = default;

CCursorDlg::~CCursorDlg() = default;

bool CCursorDlg::Create(unsigned templateId, QWidget* parent)
{
    if (templateId != unsigned(IDD) || m_created)
        return false;
    setParent(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(dluX(402), dluY(122));

    m_vertButton = new QRadioButton(this);
    m_vertButton->setGeometry(dluRect(18, 3, 43, 12));
    m_horzButton = new QRadioButton(this);
    m_horzButton->setGeometry(dluRect(103, 3, 43, 12));
    m_vertList = new QTableWidget(this);
    m_vertList->setGeometry(dluRect(7, 18, 388, 86));
    m_horzList = new QTableWidget(this);
    m_horzList->setGeometry(dluRect(7, 18, 388, 86));
    m_lockBox = new QCheckBox(this);
    m_lockBox->setGeometry(dluRect(9, 109, 172, 8));

    m_font = tw::SuiteFont(QStringLiteral("宋体"), 9);
    m_font.setPixelSize(13);
    m_font.setWeight(QFont::Thin);
    for (QWidget* w : {static_cast<QWidget*>(m_vertButton), static_cast<QWidget*>(m_horzButton),
                       static_cast<QWidget*>(m_vertList), static_cast<QWidget*>(m_horzList),
                       static_cast<QWidget*>(m_lockBox)})
        w->setFont(m_font);

    setupTable(m_vertList, {QString(), "A", "B", "B-A", "RMS", "MIN", "MAX"}, 100, 75);
    setupTable(m_horzList, {QString(), "A", "B", "B-A"}, 160, 120);

    setWindowTitle(QStringLiteral("游标信息"));
    m_vertButton->setText(QStringLiteral("垂直"));
    m_horzButton->setText(QStringLiteral("水平"));
    m_lockBox->setText(QStringLiteral("锁定A和B之间的距离"));

    connect(m_vertButton, &QRadioButton::clicked, this, &CCursorDlg::onVertical);
    connect(m_horzButton, &QRadioButton::clicked, this, &CCursorDlg::onHorizontal);
    connect(m_lockBox, &QCheckBox::clicked, this, &CCursorDlg::onLock);

    m_created = true;
    hide();
    return true;
}

void CCursorDlg::SetNotify(QObject* target, int message)
{
    m_target = target;
    m_message = message;
}

void CCursorDlg::notify(int code)
{
    if (m_target)
        TraceMessageEvent::Post(m_target.data(), m_message, 0, code);
}

void CCursorDlg::showList(bool vertical)
{
    m_vertList->setVisible(vertical);
    m_horzList->setVisible(!vertical);
    m_vertButton->setChecked(vertical);
    m_horzButton->setChecked(!vertical);
}

void CCursorDlg::SelectList(int kind)
{
    if (!m_created)
        return;
    if (kind == 2)
        showList(true);
    else if (kind == 3)
        showList(false);
}

void CCursorDlg::SetLock(int lock)
{
    m_lock = lock;
    if (m_lockBox != nullptr)
        m_lockBox->setChecked(lock != 0);
}

void CCursorDlg::UpdateVertical(const XCursorArray& rows)
{
    if (!m_created || rows.isEmpty())
        return;
    showList(true);
    m_vertList->setRowCount(0);
    m_vertList->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const X_CURSORINFO& r = rows[i];
        setCell(m_vertList, i, 0, r.name);
        setCell(m_vertList, i, 1, fmt3(r.a));
        setCell(m_vertList, i, 2, fmt3(r.b));
        setCell(m_vertList, i, 3, fmt3(r.ba));
        const bool timeRow = i == 0;
        setCell(m_vertList, i, 4, timeRow ? QStringLiteral("--") : fmt3(r.rms));
        setCell(m_vertList, i, 5, timeRow ? QStringLiteral("--") : fmt3(r.min));
        setCell(m_vertList, i, 6, timeRow ? QStringLiteral("--") : fmt3(r.max));
    }
    m_lockBox->setChecked(m_lock != 0);
}

void CCursorDlg::UpdateHorizontal(const YCursorArray& rows)
{
    if (!m_created || rows.isEmpty())
        return;
    showList(false);
    m_horzList->setRowCount(0);
    m_horzList->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Y_CURSORINFO& r = rows[i];
        setCell(m_horzList, i, 0, r.name);
        setCell(m_horzList, i, 1, fmt3(r.a));
        setCell(m_horzList, i, 2, fmt3(r.b));
        setCell(m_horzList, i, 3, fmt3(r.ba));
    }
    m_lockBox->setChecked(m_lock != 0);
}

void CCursorDlg::onVertical()
{
    showList(true);
    notify(2);
}

void CCursorDlg::onHorizontal()
{
    showList(false);
    notify(3);
}

void CCursorDlg::onLock()
{
    m_lock = m_lockBox->isChecked() ? 1 : 0;
    notify(m_lock ? 4 : 5);
}

void CCursorDlg::closeEvent(QCloseEvent* event)
{
    // Closing only hides the dialog; the trace window keeps it for later.
    event->ignore();
    hide();
    notify(1);
}

void CCursorDlg::reject()
{
    // Escape closes the dialog the same way as its close box.
    hide();
    notify(1);
}

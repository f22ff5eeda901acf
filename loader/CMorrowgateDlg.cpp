#include "CMorrowgateDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "CComPortTable.h"
#include "CFileChooser.h"
#include "LoaderLabel.h"
#include "CPortTable.h"
#include "CPrompt.h"
#include "FirmwarePackage.h"
#include "LabelCheck.h"
#include "ProgramFolder.h"
#include "TypedNumber.h"
#include "SuiteFonts.h"

namespace {

// The program's message box: its name as caption, the information icon, OK.
void Message(QWidget* owner, const QString& text)
{
    CPrompt::Instance()->Show(owner, text, QStringLiteral("Morrowgate"), CPrompt::kOk, CPrompt::kInformation);
}

// Dialog units of the layout to pixels (the 8-point dialog font at 96 DPI).
QRect Dlu(int x, int y, int w, int h)
{
    auto px = [](int v) { return v * 3 / 2; };
    auto py = [](int v) { return v * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Windows line ends as the step log stores them; the text field shows lines.
QString Shown(const std::string& s) { return Q(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

template <typename W>
W* Place(W* widget, const QRect& r)
{
    widget->setGeometry(r);
    return widget;
}

QLabel* StaticText(QWidget* parent, const char* text, const QRect& r)
{
    return Place(new QLabel(QString::fromUtf8(text), parent), r);
}

} // namespace

QIcon LoaderIcon()
{
    Q_INIT_RESOURCE(tw_loader_icon);
    // Drawn at the sizes title bars, task bars and task switchers ask for.
    QSvgRenderer svg(QStringLiteral(":/loader/firmware-loader.svg"));
    QIcon icon;
    if (!svg.isValid())
        return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

CMorrowgateDlg::CMorrowgateDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Morrowgate"));
    setWindowIcon(LoaderIcon());
    // The layout's dialog units are those of its 8-point dialog font.
    setFont(tw::SuiteFont(QStringLiteral("MS Shell Dlg"), 8));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(Dlu(0, 0, 313, 264).size());

    StaticText(this, "类型", Dlu(30, 13, 17, 8));
    m_linkType = Place(new QComboBox(this), Dlu(64, 11, 48, 12));
    StaticText(this, "站号", Dlu(30, 30, 17, 8));
    m_stationEdit = Place(new QLineEdit(QStringLiteral("1"), this), Dlu(64, 26, 47, 14));
    StaticText(this, "端口号", Dlu(29, 48, 25, 8));
    m_portCombo = Place(new QComboBox(this), Dlu(63, 45, 48, 12));
    m_portCombo->setEditable(true);
    StaticText(this, "波特率", Dlu(29, 65, 25, 8));
    m_baudCombo = Place(new QComboBox(this), Dlu(63, 62, 48, 12));
    m_baudCombo->setEditable(true);
    m_onlineDevice = Place(new QLabel(this), Dlu(148, 12, 127, 61));
    m_onlineDevice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_onlineDevice->setWordWrap(true);  // a line longer than the window goes on below
    StaticText(this, "APP文件", Dlu(29, 83, 31, 8));
    m_pathEdit = Place(new QPlainTextEdit(this), Dlu(63, 81, 162, 26));
    m_pathEdit->setReadOnly(true);
    m_browseButton = Place(new QPushButton(QStringLiteral("浏览"), this), Dlu(231, 82, 50, 14));
    m_runAfterCheck = Place(new QCheckBox(QStringLiteral("烧录后运行程序"), this), Dlu(29, 110, 72, 10));
    m_runAfterCheck->setChecked(true);
    m_recordList = Place(new QTreeWidget(this), Dlu(29, 123, 251, 50));
    m_stepLog = Place(new QPlainTextEdit(this), Dlu(29, 175, 251, 31));
    m_stepLog->setReadOnly(true);
    m_progress = Place(new QProgressBar(this), Dlu(29, 207, 250, 14));
    m_progressText = Place(new QLabel(this), Dlu(33, 224, 78, 12));
    // The status line reaches to the progress bar's right end, so that a
    // failure can say what is missing.
    m_status = Place(new CLabel(this), Dlu(114, 224, 166, 12));
    m_startButton = Place(new QPushButton(QStringLiteral("烧录"), this), Dlu(33, 240, 50, 14));
    m_startButton->setDefault(true);
    m_refreshButton = Place(new QPushButton(QStringLiteral("更新串口"), this), Dlu(125, 239, 51, 14));
    m_closeButton = Place(new QPushButton(QStringLiteral("关闭"), this), Dlu(219, 239, 50, 14));
    // Return only ever starts a download: no other button takes it when it
    // has the focus (disabling the start button hands the focus on).
    for (QPushButton* b : {m_browseButton, m_refreshButton, m_closeButton})
        b->setAutoDefault(false);

    // The record list: check boxes, grid, full rows, four columns.
    m_recordList->setColumnCount(4);
    m_recordList->setHeaderLabels({QStringLiteral("产品系列"), QStringLiteral("产品型号"), QStringLiteral("软件类型"),
                                   QStringLiteral("芯片型号")});
    const int widths[] = {60, 120, 60, 120};
    for (int i = 0; i < 4; ++i)
        m_recordList->setColumnWidth(i, widths[i]);  // pixels, not dialog units
    m_recordList->setRootIsDecorated(false);
    m_recordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_recordList->header()->setDefaultAlignment(Qt::AlignLeft);

    m_linkType->addItem(QStringLiteral("COM"));
    m_linkType->setCurrentIndex(0);
    for (int i = 0; i < 8; ++i)
        m_baudCombo->addItem(QString::number(BootBaudRate(i)));
    m_baudCombo->setCurrentIndex(6);
    RefreshPorts();
    m_progress->setRange(0, 100);
    m_progress->hide();

    connect(m_browseButton, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { RefreshPorts(); });
    connect(m_recordList, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { OnRecordItemChanged(item, column); });
}

CMorrowgateDlg::~CMorrowgateDlg()
{
    // Stop the worker before anything it reads goes away.
    StopDownloadThread();
    m_port.Close();
    m_records.DeleteAll();
}

void CMorrowgateDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (m_startButton->isEnabled() && m_startButton->isVisible())
                m_startButton->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMorrowgateDlg::done(int result)
{
    // A download under way is told to stop; the window goes at once. The
    // worker ends what it has begun on the line (a transfer's closing
    // packets, within their waits) on its own thread and is joined once it
    // has said so, never on the window's thread while it waits for the port.
    if (m_worker && !WorkerEnded()) {
        AskWorkerToQuit();
        QDialog::done(result);
        return;
    }
    StopDownloadThread();
    QDialog::done(result);
}

void CMorrowgateDlg::PostLoaderMessage(const LoaderMessage& message)
{
    QPointer<CMorrowgateDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, message] {
            if (!self)
                return;
            if (message.id == kMsgProgress)
                self->OnProgressMessage(message.wparam, message.lparam, message.total);
            else if (message.id == kMsgStep)
                self->OnStepMessage(message);
            else if (message.id == kMsgWorkerEnded) {
                self->SetInputsEnabled(true);
                // Closed meanwhile: the worker has ended, its join is short.
                if (self->isHidden())
                    self->StopDownloadThread();
            }
        },
        Qt::QueuedConnection);
}

void CMorrowgateDlg::RefreshPorts()
{
    m_portCombo->clear();
    for (int number : CComPortTable::ListPorts())
        m_portCombo->addItem(Q(CPortTable::PortLabel(number)), number);
    // The first port, or the one the run command names when it is listed.
    const int wanted = CComPortTable::PreselectedPort();
    const int named = wanted > 0 ? m_portCombo->findData(wanted) : -1;
    m_portCombo->setCurrentIndex(named >= 0 ? named : m_portCombo->count() > 0 ? 0 : -1);
    FitPortList();
}

void CMorrowgateDlg::FitPortList()
{
    // The port names carry the device and adapter each maps to: the box and
    // its list grow to show each name whole, the online-device read-out
    // beside the box giving way to it.
    const QRect base = Dlu(63, 45, 48, 12);
    // The read-out may use the room up to the window's right margin.
    const QRect device = Dlu(148, 12, 157, 61);
    const int gap = Dlu(0, 0, 6, 0).width();
    const QFontMetrics fm = m_portCombo->fontMetrics();
    int text = 0;
    for (int i = 0; i < m_portCombo->count(); ++i)
        text = std::max(text, fm.horizontalAdvance(m_portCombo->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(m_portCombo);
    option.editable = true;
    const int need = style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text + 4, fm.height()), m_portCombo)
                         .width();
    const int width = std::min(std::max(base.width(), need), device.right() - base.left() - 2 * gap);
    m_portCombo->setGeometry(base.left(), base.top(), width, base.height());
    const int left = std::max(device.left(), base.left() + width + gap);
    m_onlineDevice->setGeometry(left, device.top(), device.right() + 1 - left, device.height());
    QAbstractItemView* list = m_portCombo->view();
    list->setMinimumWidth(text + 2 * list->frameWidth() + fm.averageCharWidth() * 2 +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void CMorrowgateDlg::OnBrowse()
{
    const QString path = CFileChooser::Instance()->Open(this, QStringLiteral("打开App文件"), QString(),
                                                        QStringLiteral("App文件(*.bin);;All Files(*)"));
    if (path.isEmpty())
        return;
    m_pathEdit->setPlainText(path);
    // The package is checked whole here, long before a download switches
    // the drive to its boot loader: a refused one leaves no record to burn.
    std::string reason;
    if (ParseFirmwarePackage(m_records, path.toStdString(), &reason)) {
        FillFirmwareList();
    } else {
        // The old records are gone: their rows and the refused path go with
        // them, so the field never names a file that nothing was read from.
        m_recordList->clear();
        m_pathEdit->clear();
        Message(this, QStringLiteral("文件解析失败！") + "\n" + QString::fromStdString(reason));
    }
}

void CMorrowgateDlg::FillFirmwareList()
{
    m_filling = true;
    m_recordList->clear();
    std::vector<std::string> problems;
    LoadCatalogueConfig(ProgramFolder() + "/config.dat", &m_catalogue.company, &m_catalogue.fpgas,
                        &m_catalogue.mcus, &problems);
    // One row per record, so rows and records stay in step; ids the
    // catalogue does not name are shown as numbers.
    for (int i = 0; i < m_records.Count(); ++i) {
        const CBootData* r = m_records.At(i);
        const CProductLine* line = m_catalogue.company.Find(r->productLineId);
        const CProductModel* series = line ? line->Find(r->seriesId) : nullptr;
        const CModuleType* model = series ? series->FindByModelId(r->modelId) : nullptr;
        auto* item = new QTreeWidgetItem(m_recordList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r->checked ? Qt::Checked : Qt::Unchecked);
        item->setText(0, series ? Q(series->GetName()) : QString::number(r->seriesId));
        item->setText(1, model ? Q(model->GetName()) : QString::number(r->modelId));
        int chipColumn = 2;
        if (r->dataType <= kBootXml) {
            item->setText(2, QString::fromUtf8(BootDataTypeName(r->dataType)));
            chipColumn = 3;
        }
        QString chip = QStringLiteral("-");
        if (r->dataType == kBootFpga) {
            const CFPGA* f = m_catalogue.fpgas.Find(r->fpgaId);
            chip = f ? Q(f->name) : QString();
        } else if (r->dataType == kBootMainMcu || r->dataType == kBootAuxMcu) {
            const CMCU* m = m_catalogue.mcus.Find(r->mcuId);
            chip = m ? Q(m->name) : QString();
        }
        item->setText(chipColumn, chip);
    }
    // The columns keep their widths unless a name would be cut.
    for (int i = 0; i < m_recordList->columnCount(); ++i) {
        const int width = m_recordList->columnWidth(i);
        m_recordList->resizeColumnToContents(i);
        m_recordList->setColumnWidth(i, std::max(width, m_recordList->columnWidth(i)));
    }
    m_filling = false;
    // Entries whose numbers could not be read are not in the catalogue:
    // their records show numbers, and the file is named with what to mend.
    if (!problems.empty()) {
        QString text = QStringLiteral("配置文件中有无法读取的数字：");
        for (const std::string& p : problems)
            text += "\n" + Q(p);
        Message(this, text);
    }
}

void CMorrowgateDlg::OnRecordItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_filling || column != 0)
        return;
    const int row = m_recordList->indexOfTopLevelItem(item);
    if (CBootData* r = m_records.At(row))
        r->checked = item->checkState(0) == Qt::Checked;
}

void CMorrowgateDlg::SetInputsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*> {m_linkType, m_portCombo, m_baudCombo, m_browseButton,
                                                        m_startButton, m_stationEdit, m_recordList, m_refreshButton,
                                                        m_runAfterCheck})
        w->setEnabled(enabled);
}

void CMorrowgateDlg::OnStart()
{
    m_progress->setValue(0);
    m_progress->hide();
    m_progressText->clear();
    m_status->clear();
    m_onlineDevice->clear();
    m_stepLog->clear();
    m_validationMessage.clear();

    // The station must be wholly one number of a single drive's address:
    // anything else would go out as station 0 (or wrap to it in the one byte
    // of the request), which every drive on the line takes as a broadcast.
    int64_t station = 0;
    QString refusal;
    if (!typednum::Integer(m_stationEdit->text(), &station))
        refusal = typednum::NotAnIntegerText();
    else if (station < kFirstStation || station > kLastStation)
        refusal = QStringLiteral("请输入%1到%2之间的站号。").arg(kFirstStation).arg(kLastStation);
    if (!refusal.isEmpty()) {
        Message(this, refusal);
        m_stationEdit->setFocus();
        m_stationEdit->selectAll();
        return;
    }
    m_station = static_cast<int>(station);
    m_runAfterDownload = m_runAfterCheck->isChecked();

    if (m_records.Count() == 0) {
        Message(this, QStringLiteral("请选择下载文件"));
        StopDownloadThread();
        return;
    }
    m_port.Close();
    // A typed text that matches no entry selects nothing.
    const int portIndex = m_portCombo->findText(m_portCombo->currentText());
    const int baudIndex = m_baudCombo->findText(m_baudCombo->currentText());
    m_portNumber = portIndex < 0 ? -1 : m_portCombo->itemData(portIndex).toInt();
    m_baudIndex = baudIndex;
    if (m_baudIndex == -1) {
        Message(this, QStringLiteral("请选择波特率"));
        return;
    }
    if (m_portNumber == -1) {
        Message(this, QStringLiteral("请选择串口"));
        return;
    }
    m_packagePath = m_pathEdit->toPlainText().toStdString();
    // Nothing the worker reads may change until it has ended.
    SetInputsEnabled(false);
    StopDownloadThread();
    StartDownloadThread();
}

void CMorrowgateDlg::OnOK() { accept(); }

void CMorrowgateDlg::OnProgressMessage(int wparam, long lparam, long total)
{
    switch (wparam) {
    case kProgressStart:
        m_progress->show();
        break;
    case kProgressRecord:
        // Which record is being burnt while the others wait.
        m_status->m_textColor = 0;
        m_status->setText(QStringLiteral("正在下载%1/%2").arg(lparam).arg(total));
        m_status->repaint();
        break;
    case kProgressPercent:
        m_progressText->setText(QStringLiteral("下载进度%1%").arg(lparam));
        m_progress->setValue(static_cast<int>(lparam));
        break;
    case kProgressDone:
        if (lparam) {
            m_progress->setValue(100);
            m_progressText->setText(QStringLiteral("下载进度100%"));
            m_status->m_textColor = 0;
            m_status->setText(QStringLiteral("下载成功"));
        } else {
            m_status->m_textColor = 255;  // COLORREF red
            const std::string missing = MissingEntryOf(m_validationMessage);
            m_status->setText(missing.empty() ? QStringLiteral("下载失败")
                                              : QStringLiteral("下载失败: config.dat中没有") + Q(missing));
        }
        m_status->repaint();
        break;
    default:
        break;
    }
}

void CMorrowgateDlg::AppendLog(const std::string& text, bool separateOnlyWhenBothNonEmpty)
{
    QString log = m_stepLog->toPlainText();
    const QString add = Shown(text);
    if (!log.isEmpty() && (!separateOnlyWhenBothNonEmpty || !add.isEmpty()))
        log += QLatin1Char('\n');
    log += add;
    m_stepLog->setPlainText(log);
    m_stepLog->verticalScrollBar()->setValue(m_stepLog->verticalScrollBar()->maximum());
}

void CMorrowgateDlg::OnStepMessage(const LoaderMessage& m)
{
    switch (m.wparam) {
    case kStepLabel: {
        const int count = static_cast<int>(m.label.size());
        m_onlineDevice->setText(Shown(OnlineDeviceText(&m_catalogue, m.label.data(), &count)));
        FitPortList();
        break;
    }
    case kStepText:
        AppendLog(m.lparam == 17 ? DownloadLengthStepText(m_currentLength) : DownloadStepText(static_cast<int>(m.lparam)),
                  false);
        break;
    case kStepError: {
        std::string text = m.lparam == 6 ? m_validationMessage : DownloadErrorText(static_cast<int>(m.lparam));
        // A port this user may not open says why.
        if (m.lparam == 2 || m.lparam == 22) {
            const std::string denied = CPortTable::AccessProblem(CComPortTable::DevicePath(m_portNumber));
            if (!denied.empty())
                text += "：" + denied;
        }
        AppendLog(text, true);
        break;
    }
    case kStepSuccess: {
        QString log = m_stepLog->toPlainText() + Shown(DownloadSuccessText(m.lparam));
        m_stepLog->setPlainText(log);
        m_stepLog->verticalScrollBar()->setValue(m_stepLog->verticalScrollBar()->maximum());
        break;
    }
    default:
        break;
    }
}

#include "CTelegramMonitorChildDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>

#include "CControlServices.h"
#include "CDriveWork.h"
#include "CSegmentListModel.h"
#include "CSysParam.h"
#include "CThread.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
constexpr int kEmptyRows = 12;
}  // namespace

CTelegramMonitorChildDialog::CTelegramMonitorChildDialog(const QString& path, QWidget* parent) : TCard(parent) {
  const std::string file = path.isEmpty() ? GetTelegramPath(CSysParam::GetExePath()) : path.toStdString();
  LoadTelegrams(file, &m_set);
  (new QLabel(U("当前报文："), this))->setGeometry(10, 10, 110, 24);
  auto combo = [this](int id, int x, int y) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::number(id));
    c->setGeometry(124, y, 215, 24);
    c->move(x, y);
    return c;
  };
  auto* telegram = combo(IDC_TELEGRAM, 124, 8);
  auto* box = new QGroupBox(U("PZD结构及数值"), this);
  box->setGeometry(2, 38, 960, 400);
  (new QLabel(U("接收方向"), this))->setGeometry(15, 60, 100, 24);
  auto* receiveWord = combo(IDC_RECEIVE_WORD, 124, 58);
  (new QLabel(U("传输方向"), this))->setGeometry(486, 60, 100, 24);
  auto* sendWord = combo(IDC_SEND_WORD, 590, 58);
  auto makeList = [this](int id, int x, CSegmentListModel*& model, CControlWord** word) {
    model = new CSegmentListModel({U("报文"), U("报文描述"), U("报文值")}, this);
    model->text = [word](int row, int column) {
      return *word ? QString::fromStdString(TelegramCellText(**word, row, column)) : QString();
    };
    auto* list = new QTableView(this);
    list->setObjectName(QString::number(id));
    list->setModel(model);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setGeometry(x, 92, 470, 340);
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 240);
    list->setColumnWidth(2, 110);
    model->SetRowCount(kEmptyRows);
  };
  makeList(IDC_RECEIVE_LIST, 12, m_receiveModel, &m_receive);
  makeList(IDC_SEND_LIST, 488, m_sendModel, &m_send);
  for (const auto& t : m_set) telegram->addItem(QString::fromStdString(t->name), QVariant::fromValue<void*>(t.get()));
  connect(telegram, &QComboBox::currentIndexChanged, this, &CTelegramMonitorChildDialog::OnTelegram);
  connect(sendWord, &QComboBox::currentIndexChanged, this, &CTelegramMonitorChildDialog::OnSendWord);
  connect(receiveWord, &QComboBox::currentIndexChanged, this, &CTelegramMonitorChildDialog::OnReceiveWord);
  if (telegram->count() > 0) {
    telegram->setCurrentIndex(0);
    OnTelegram();
  }
  resize(968, 450);
  // Polls for as long as the card lives, shown or not; the drive is asked
  // only while it is connected.
  QPointer<CTelegramMonitorChildDialog> self(this);
  drivework::StartPolling(
      m_worker, this,
      [this, self](CThread*) {
        if (!CControlServices::Instance().IsConnected()) return;
        Poll();
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
              if (!self) return;
              self->m_sendModel->Redraw();
              self->m_receiveModel->Redraw();
            },
            Qt::QueuedConnection);
      },
      510);
}

CTelegramMonitorChildDialog::~CTelegramMonitorChildDialog() {
  // The worker reads the words: it ends before they go.
  drivework::Stop(m_worker);
  FreeTelegrams(m_set);
}

QComboBox* CTelegramMonitorChildDialog::Combo(int id) const { return findChild<QComboBox*>(QString::number(id)); }

void CTelegramMonitorChildDialog::OnTelegram() {
  QComboBox* sendWord = Combo(IDC_SEND_WORD);
  QComboBox* receiveWord = Combo(IDC_RECEIVE_WORD);
  {
    const QSignalBlocker b1(sendWord), b2(receiveWord);
    sendWord->clear();
    receiveWord->clear();
  }
  auto* t = static_cast<CDatagram*>(Combo(IDC_TELEGRAM)->currentData().value<void*>());
  if (!t) return;
  {
    const QSignalBlocker b(sendWord);
    for (const auto& w : t->send) sendWord->addItem(QString::fromStdString(w->Desc), QVariant::fromValue<void*>(w.get()));
  }
  if (sendWord->count() > 0) {
    sendWord->setCurrentIndex(0);
    OnSendWord();
  }
  {
    const QSignalBlocker b(receiveWord);
    for (const auto& w : t->receive)
      receiveWord->addItem(QString::fromStdString(w->Desc), QVariant::fromValue<void*>(w.get()));
  }
  if (receiveWord->count() > 0) {
    receiveWord->setCurrentIndex(0);
    OnReceiveWord();
  }
}

void CTelegramMonitorChildDialog::OnSendWord() {
  auto* w = static_cast<CControlWord*>(Combo(IDC_SEND_WORD)->currentData().value<void*>());
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(m_sendLock);
    m_send = w;
  }
  m_sendModel->SetRowCount(static_cast<int>(w->bits.size()) + 1);
}

void CTelegramMonitorChildDialog::OnReceiveWord() {
  auto* w = static_cast<CControlWord*>(Combo(IDC_RECEIVE_WORD)->currentData().value<void*>());
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(m_receiveLock);
    m_receive = w;
  }
  m_receiveModel->SetRowCount(static_cast<int>(w->bits.size()) + 1);
}

void CTelegramMonitorChildDialog::Poll() {
  CControlServices& s = CControlServices::Instance();
  auto read = [&s](std::mutex& lock, CControlWord* const& word) {
    std::lock_guard<std::mutex> guard(lock);
    CDBPARAMETER rec;
    if (!word || word->NumAddress.empty() || !s.FindParameter(word->NumAddress, rec)) return;
    double v = 0;
    if (s.ReadParamValue(word->NumAddress, v, 10)) word->value = TelegramWordValue(v);
  };
  read(m_sendLock, m_send);
  read(m_receiveLock, m_receive);
}

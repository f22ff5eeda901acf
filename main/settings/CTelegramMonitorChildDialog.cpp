#include "CTelegramMonitorChildDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "CControlServices.h"
#include "CSegmentListModel.h"
#include "CSysParam.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
constexpr int kEmptyRows = 12;
}  // namespace

CTelegramMonitorChildDialog::CTelegramMonitorChildDialog(const QString& path, QWidget* parent)
    : TCard(parent), CDriveWindow(this) {
  const std::string file = path.isEmpty() ? GetTelegramPath(CSysParam::GetExePath()) : path.toStdString();
  std::string problem;
  LoadTelegrams(file, &m_set, &problem);
  (new QLabel(U("当前报文："), this))->setGeometry(10, 10, 110, 24);
  // A definitions file that cannot be used is named on the card, beside the
  // empty telegram list, with what to mend in it.
  m_problem = new QLabel(QString::fromStdString(problem), this);
  m_problem->setObjectName(QStringLiteral("problem"));
  m_problem->setWordWrap(true);
  m_problem->setStyleSheet(QStringLiteral("color: #c00000;"));
  m_problem->setGeometry(350, 2, 610, 36);
  m_problem->setVisible(!problem.empty());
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
  StartWatch([watched = m_watched, this](const Context& ctx) { return Poll(watched, ctx, this); }, {}, kPollRestMs);
}

CTelegramMonitorChildDialog::~CTelegramMonitorChildDialog() {
  // The watch refers to no word: the words may go before it ends.
  StopWatch();
  FreeTelegrams(m_set);
}

QString CTelegramMonitorChildDialog::LoadProblem() const { return m_problem->text(); }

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
  m_send = w;
  Watch(w, true);
  m_sendModel->SetRowCount(static_cast<int>(w->bits.size()) + 1);
}

void CTelegramMonitorChildDialog::OnReceiveWord() {
  auto* w = static_cast<CControlWord*>(Combo(IDC_RECEIVE_WORD)->currentData().value<void*>());
  if (!w) return;
  m_receive = w;
  Watch(w, false);
  m_receiveModel->SetRowCount(static_cast<int>(w->bits.size()) + 1);
}

void CTelegramMonitorChildDialog::Watch(CControlWord* word, bool send) {
  std::lock_guard<std::mutex> lock(m_watched->lock);
  (send ? m_watched->send : m_watched->receive) = word;
  (send ? m_watched->sendCode : m_watched->receiveCode) = word->NumAddress;
}

int CTelegramMonitorChildDialog::Poll(const std::shared_ptr<Watched>& watched, const Context& ctx,
                                      CTelegramMonitorChildDialog* self) {
  CControlServices& s = CControlServices::Instance();
  if (!s.IsConnected()) return 0;
  struct Read {
    CControlWord* word;
    std::string code;
    bool read = false;
    uint32_t value = 0;
  };
  Read reads[2];
  {
    std::lock_guard<std::mutex> lock(watched->lock);
    reads[0] = {watched->send, watched->sendCode};
    reads[1] = {watched->receive, watched->receiveCode};
  }
  for (Read& r : reads) {
    CDBPARAMETER rec;
    if (!r.word || r.code.empty() || !s.FindParameter(r.code, rec)) continue;
    double v = 0;
    if (s.ReadParamValue(r.code, v, 10)) {
      r.read = true;
      r.value = TelegramWordValue(v);
    }
  }
  if (ctx.Interrupted()) return 0;
  ctx.Report([self, r0 = reads[0], r1 = reads[1]] {
    for (const Read& r : {r0, r1})
      if (r.read) r.word->value = r.value;
    self->m_sendModel->Redraw();
    self->m_receiveModel->Redraw();
  });
  return 0;
}

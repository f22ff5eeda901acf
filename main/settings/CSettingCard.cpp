#include "CSettingCard.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>

#include "CBaseControlComboboxControl.h"
#include "CBaseControlEditControl.h"
#include "CBaseDIDOSettingControl.h"
#include "CPrompt.h"

CSettingCard::CSettingCard(QWidget* parent, bool buttons) : TCard(parent) {
  if (const QScreen* s = QApplication::primaryScreen()) {
    m_scaleX = s->size().width() / 1920.0;
    m_scaleY = s->size().height() / 1080.0;
  }
  resize(1000, 700);
  if (!buttons) return;
  const struct {
    int id;
    const char* text;
  } kButtons[] = {{kWriteButton, "写入本页参数"}, {kReadButton, "读取本页参数"}, {kResetButton, "重置本页参数"}};
  int x = 10;
  for (const auto& b : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), this);
    button->setObjectName(QString::number(b.id));
    button->setGeometry(x, 6, 112, 26);
    x += 132;
    connect(button, &QPushButton::clicked, this, [this, id = b.id] {
      if (id == kWriteButton) OnWrite();
      if (id == kReadButton) OnRead();
      if (id == kResetButton) OnReset();
    });
  }
}

CSettingCard::~CSettingCard() = default;

QPushButton* CSettingCard::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CSettingCard::Place(QWidget* control, int x, int y) { control->move(x, y); }

CBaseVariableControl* CSettingCard::AddNumeric(const std::string& code, int x, int y) {
  auto* c = new CBaseControlEditControl;
  c->BindParameter(code);
  const QPoint at(x, y);
  c->CreateAt(&at, this);
  m_controls.push_back(c);
  m_items.push_back({code, [c](QString* e) { return c->ReadFromDevice(e); }, [c](QString* e) { return c->WriteToDevice(e); },
                     [c] { c->RefreshFromRecord(); }});
  return c;
}

CBaseVariableControl* CSettingCard::AddOption(const std::string& code, int x, int y) {
  auto* c = new CBaseControlComboboxControl;
  c->BindParameter(code);
  const QPoint at(x, y);
  c->CreateAt(&at, this);
  m_controls.push_back(c);
  m_items.push_back({code, [c](QString* e) { return c->ReadFromDevice(e); }, [c](QString* e) { return c->WriteToDevice(e); },
                     [c] { c->RefreshFromRecord(); }});
  return c;
}

CBaseDIDOSettingControl* CSettingCard::AddRow(const QString& caption, const std::string& function,
                                              const std::string& polarity, int x, int y) {
  auto* r = new CBaseDIDOSettingControl(caption, function, polarity);
  const QPoint at(x, y);
  r->CreateAt(&at, this);
  m_rows.push_back(r);
  // A row without a selection fails without a text: its function code, or
  // the polarity code when the function list has a selection, is named.
  const std::string code = function;
  m_items.push_back({code, [r](QString* e) { return r->ReadFromDevice(e); },
                     [r, function, polarity](QString* e) {
                       const bool ok = r->WriteToDevice(e);
                       if (!ok && e && e->isEmpty())
                         *e = QString::fromUtf8("参数[%1]下载失败。")
                                  .arg(QString::fromStdString(r->FirstList()->currentIndex() < 0 ? function : polarity));
                       return ok;
                     },
                     [r] { r->LoadOptions(); }});
  return r;
}

bool CSettingCard::Walk(bool write, QString* error) {
  std::vector<int> order(m_items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  return WalkOrder(order, write, error);
}

QString CSettingCard::FailureText(const std::string& code, bool write) {
  return QString::fromUtf8(write ? "参数[%1]下载失败。" : "参数[%1]上传失败。").arg(QString::fromStdString(code));
}

bool CSettingCard::WalkOrder(const std::vector<int>& order, bool write, QString* error) {
  for (int index : order) {
    const Item& item = m_items[static_cast<size_t>(index)];
    QString text;
    if ((write ? item.write : item.read)(&text)) continue;
    // A control that fails without a text of its own, or with one that names
    // nothing (a code the model's catalogue lacks has no name), names its code.
    if (text.isEmpty() || text.contains(QStringLiteral("[]"))) text = FailureText(item.code, write);
    if (error) *error = text;
    return false;
  }
  return true;
}

bool CSettingCard::ReadPageFromDevice(QString* error) { return Walk(false, error); }
bool CSettingCard::WritePageToDevice(QString* error) { return Walk(true, error); }

void CSettingCard::ResetPage() {
  for (const Item& item : m_items) item.reset();
}

void CSettingCard::OnWrite() {
  QString error;
  const bool ok = WritePageToDevice(&error);
  CPrompt::Instance()->Show(this, ok ? m_writeDone : error, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

void CSettingCard::OnRead() {
  QString error;
  const bool ok = ReadPageFromDevice(&error);
  CPrompt::Instance()->Show(this, ok ? m_readDone : error, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

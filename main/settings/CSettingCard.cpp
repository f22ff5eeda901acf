#include "CSettingCard.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "CAMSEdit.h"
#include "CBaseControlComboboxControl.h"
#include "CBaseControlEditControl.h"
#include "CBaseDIDOSettingControl.h"
#include "CControlServices.h"
#include "CInterfaceModbusRtu.h"
#include "CPrompt.h"

CSettingCard::CSettingCard(QWidget* parent, bool buttons) : TCard(parent), CDriveWindow(this) {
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
  m_items.push_back({code, c, [c](DriveStep* s, QString* e) { return c->TakeWrite(s, e); },
                     [c, code] {
                       auto r = std::make_shared<CBaseVariableControl::Reading>();
                       return Step{code, c->ReadStep(r), [c, r] { c->ApplyRead(*r); }, true};
                     },
                     [c] { c->RefreshFromRecord(); }});
  return c;
}

CBaseVariableControl* CSettingCard::AddOption(const std::string& code, int x, int y) {
  auto* c = new CBaseControlComboboxControl;
  c->BindParameter(code);
  const QPoint at(x, y);
  c->CreateAt(&at, this);
  m_controls.push_back(c);
  m_items.push_back({code, c, [c](DriveStep* s, QString* e) { return c->TakeWrite(s, e); },
                     [c, code] {
                       auto r = std::make_shared<CBaseVariableControl::Reading>();
                       return Step{code, c->ReadStep(r), [c, r] { c->ApplyRead(*r); }, true};
                     },
                     [c] { c->RefreshFromRecord(); }});
  return c;
}

CBaseDIDOSettingControl* CSettingCard::AddRow(const QString& caption, const std::string& function,
                                              const std::string& polarity, int x, int y) {
  auto* r = new CBaseDIDOSettingControl(caption, function, polarity);
  const QPoint at(x, y);
  r->CreateAt(&at, this);
  m_rows.push_back(r);
  // A row without a selection is refused without a text: its function code,
  // or the polarity code when the function list has a selection, is named.
  m_items.push_back({function, r,
                     [r, function, polarity](DriveStep* s, QString* e) {
                       if (r->TakeWrite(s, e)) return true;
                       if (e && e->isEmpty())
                         *e = FailureText(r->FirstList()->currentIndex() < 0 ? function : polarity, true);
                       return false;
                     },
                     [r, function] {
                       auto reading = std::make_shared<CBaseDIDOSettingControl::Reading>();
                       return Step{function, r->ReadStep(reading), [r, reading] { r->ApplyRead(*reading); }, true};
                     },
                     [r] { r->LoadOptions(); }});
  return r;
}

QString CSettingCard::FailureText(const std::string& code, bool write) {
  return QString::fromUtf8(write ? "参数[%1]下载失败。" : "参数[%1]上传失败。").arg(QString::fromStdString(code));
}

std::vector<int> CSettingCard::AllControls() const {
  std::vector<int> order(m_items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  return order;
}

std::vector<QWidget*> CSettingCard::Fields(const std::vector<int>& order) const {
  std::vector<QWidget*> out;
  for (int index : order) out.push_back(m_items[static_cast<size_t>(index)].field);
  return out;
}

void CSettingCard::AddReads(const std::vector<int>& order, Steps* steps) const {
  for (int index : order) steps->push_back(m_items[static_cast<size_t>(index)].read());
}

bool CSettingCard::AddWrites(const std::vector<int>& order, Steps* steps, QString* error) const {
  for (int index : order) {
    const Item& item = m_items[static_cast<size_t>(index)];
    DriveStep step;
    QString text;
    if (!item.take(&step, &text)) {
      // A control that refuses without a text of its own, or with one that
      // names nothing (a code the model's catalogue lacks has no name),
      // names its code.
      if (text.isEmpty() || text.contains(QStringLiteral("[]"))) text = FailureText(item.code, true);
      if (error) *error = text;
      auto* edit = qobject_cast<CBaseControlEditControl*>(item.field);
      (edit ? static_cast<QWidget*>(edit->Edit()) : item.field)->setFocus();
      return false;
    }
    if (step) steps->push_back({item.code, std::move(step), {}});
  }
  return true;
}

CSettingCard::Step CSettingCard::ReadValueStep(const std::string& code, std::shared_ptr<double> value) {
  return {code,
          [code, value](QString* e) {
            if (CControlServices::Instance().ReadParamValue(code, *value, 10)) return true;
            if (e) *e = FailureText(code, false);
            return false;
          },
          {}};
}

CSettingCard::Step CSettingCard::WriteValueStep(const std::string& code, double value, const QString& failure) {
  return {code,
          [code, value, failure](QString* e) {
            if (CControlServices::Instance().WriteParamValue(code, value)) return true;
            if (e) *e = failure.isEmpty() ? FailureText(code, true) : failure;
            return false;
          },
          {}};
}

CSettingCard::Step CSettingCard::ReadRegisterStep(uint16_t reg, std::shared_ptr<uint32_t> value,
                                                  const QString& failure) {
  CInterfaceModbusRtu* drive = CControlServices::Instance().Drive();
  return {std::string(),
          [drive, reg, value, failure](QString* e) {
            if (drive && drive->ReadRegister16(reg, *value, 10)) return true;
            if (e) *e = failure;
            return false;
          },
          {}};
}

CSettingCard::Step CSettingCard::WriteRegisterStep(uint16_t reg, uint32_t value, const QString& failure) {
  CInterfaceModbusRtu* drive = CControlServices::Instance().Drive();
  return {std::string(),
          [drive, reg, value, failure](QString* e) {
            if (drive && drive->WriteRegister16(reg, value, 10)) return true;
            if (e) *e = failure;
            return false;
          },
          {}};
}

void CSettingCard::Refused(const PageDone& done, const QString& error) {
  if (done) done(false, error);
}

void CSettingCard::RunPage(Steps steps, bool write, std::vector<QWidget*> held, std::function<void(bool ok)> after,
                           PageDone done) {
  if (m_busy) return;
  m_busy = true;
  for (int id : {kWriteButton, kReadButton, kResetButton})
    if (QPushButton* b = Button(id)) held.push_back(b);
  // Each held widget goes back to its own state, whatever its parents'.
  std::vector<std::pair<QPointer<QWidget>, bool>> holds;
  for (QWidget* w : held) {
    holds.push_back({w, w->isEnabledTo(w->parentWidget())});
    w->setEnabled(false);
  }
  struct Walk {
    std::vector<DriveStep> runs;
    std::vector<std::string> codes;
    size_t passed = 0;
    bool ok = false;
    QString error;
  };
  auto walk = std::make_shared<Walk>();
  std::vector<std::function<void()>> applies;
  std::vector<bool> partial;
  for (Step& s : steps) {
    walk->runs.push_back(std::move(s.run));
    walk->codes.push_back(s.code);
    applies.push_back(std::move(s.apply));
    partial.push_back(s.partial);
  }
  RunDrive(
      [walk, write] {
        for (size_t i = 0; i < walk->runs.size(); ++i) {
          QString text;
          if (walk->runs[i](&text)) {
            ++walk->passed;
            continue;
          }
          if (text.isEmpty() || text.contains(QStringLiteral("[]"))) text = FailureText(walk->codes[i], write);
          walk->error = text;
          return;
        }
        walk->ok = true;
      },
      [this, walk, applies = std::move(applies), partial = std::move(partial), holds = std::move(holds),
       after = std::move(after), done = std::move(done)] {
        for (const auto& [w, on] : holds)
          if (w) w->setEnabled(on);
        // A bound control that failed shows what it read before it failed
        // (nothing, or a row's first list); the steps after it never ran.
        for (size_t i = 0; i < applies.size() && i <= walk->passed; ++i)
          if (applies[i] && (i < walk->passed || partial[i])) applies[i]();
        m_busy = false;
        if (after) after(walk->ok);
        if (done) done(walk->ok, walk->error);
      });
}

void CSettingCard::ReadControls(const std::vector<int>& order, PageDone done) {
  if (m_busy) return;
  Steps steps;
  AddReads(order, &steps);
  RunPage(std::move(steps), false, Fields(order), {}, std::move(done));
}

void CSettingCard::WriteControls(const std::vector<int>& order, PageDone done) {
  if (m_busy) return;
  Steps steps;
  QString error;
  if (!AddWrites(order, &steps, &error)) return Refused(done, error);
  RunPage(std::move(steps), true, {}, {}, std::move(done));
}

void CSettingCard::ReadPageFromDevice(PageDone done) { ReadControls(AllControls(), std::move(done)); }
void CSettingCard::WritePageToDevice(PageDone done) { WriteControls(AllControls(), std::move(done)); }

void CSettingCard::ResetPage() {
  for (const Item& item : m_items) item.reset();
}

void CSettingCard::Say(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

void CSettingCard::OnWrite() {
  WritePageToDevice([this](bool ok, const QString& error) { Say(ok ? m_writeDone : error); });
}

void CSettingCard::OnRead() {
  ReadPageFromDevice([this](bool ok, const QString& error) { Say(ok ? m_readDone : error); });
}

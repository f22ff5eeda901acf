#include "CMotorOverloadSettingDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "CListCtrlEdit.h"
#include "COverloadCurveChart.h"
#include "CNumberText.h"
#include "MotorFile.h"
#include "RegisterPollProgress.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CMotorOverloadSettingDialog::CMotorOverloadSettingDialog(const MotorWindowContext& context, QWidget* parent)
    : TCard(parent), CDriveWindow(this), m_c(context), m_directDrive(context.directDriveLinear || context.directDriveRotary) {
  setObjectName(QString::number(kTemplateId));
  auto* top = new QVBoxLayout(this);
  auto button = [this](QWidget* parent, int id, const char* text, void (CMotorOverloadSettingDialog::*slot)()) {
    auto* b = Add(id, new QPushButton(U(text), parent));
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  auto* selection = new QGroupBox(U("过载曲线选择"), this);
  auto* sl = new QHBoxLayout(selection);
  m_selection = new QComboBox(selection);
  Add(IDC_SELECTION, m_selection)->setObjectName(QString::number(IDC_SELECTION));
  m_selection->addItems({U("0:优先使用驱动器内固化的过载曲线"), U("1:优先使用用户自定义的过载曲线"),
                         U("2:优先使用电机内自定义的过载曲线")});
  sl->addWidget(m_selection, 1);
  sl->addWidget(button(selection, IDC_READ_SELECTION, "读取", &CMotorOverloadSettingDialog::OnReadSelection));
  sl->addWidget(button(selection, IDC_WRITE_SELECTION, "下载", &CMotorOverloadSettingDialog::OnWriteSelection));
  top->addWidget(selection);

  auto* user = new QGroupBox(U("用户自定义过载曲线"), this);
  auto* ul = new QVBoxLayout(user);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(U("电机内部ID"), user), 0, 0);
  m_id = new QLineEdit(user);
  Add(IDC_ID, m_id)->setObjectName(QString::number(IDC_ID));
  m_id->setEnabled(false);
  fields->addWidget(m_id, 0, 1);
  auto* powerLabel = new QLabel(m_directDrive ? U("电机电流") : U("电机功率"), user);
  powerLabel->setObjectName("6936");
  fields->addWidget(powerLabel, 0, 2);
  m_power = new QLineEdit(user);
  Add(IDC_POWER, m_power)->setObjectName(QString::number(IDC_POWER));
  fields->addWidget(m_power, 0, 3);
  auto* unit = new QLabel(m_directDrive ? U("A") : U("kw"), user);
  unit->setObjectName("6935");
  fields->addWidget(unit, 0, 4);
  fields->addWidget(button(user, IDC_LOAD, "加载文件", &CMotorOverloadSettingDialog::OnLoadFile), 0, 5);
  fields->addWidget(button(user, IDC_SAVE, "保存文件", &CMotorOverloadSettingDialog::OnSaveFile), 0, 6);
  fields->addWidget(new QLabel(U("操作源："), user), 1, 0);
  m_drive = new QRadioButton(U("驱动器"), user);
  Add(IDC_DRIVE, m_drive)->setObjectName(QString::number(IDC_DRIVE));
  m_motor = new QRadioButton(U("电机"), user);
  Add(IDC_MOTOR, m_motor)->setObjectName(QString::number(IDC_MOTOR));
  fields->addWidget(m_drive, 1, 1);
  fields->addWidget(m_motor, 1, 2);
  fields->addWidget(button(user, IDC_UPLOAD, "上传", &CMotorOverloadSettingDialog::OnUpload), 1, 5);
  fields->addWidget(button(user, IDC_DOWNLOAD, "下载", &CMotorOverloadSettingDialog::OnDownload), 1, 6);
  fields->setColumnStretch(1, 1);
  fields->setColumnStretch(3, 1);
  ul->addLayout(fields);
  auto* plot = new QHBoxLayout;
  m_chart = new COverloadCurveChart(user);
  plot->addWidget(m_chart, 3);
  m_list = new CListCtrlEdit(user);
  plot->addWidget(m_list, 2);
  ul->addLayout(plot, 1);
  top->addWidget(user, 1);

  auto* compressed = new QGroupBox(U("压缩曲线"), this);
  auto* cl = new QHBoxLayout(compressed);
  cl->addWidget(new QLabel(U("电流压缩倍数(P0823)"), compressed));
  m_compression = new QLineEdit(compressed);
  Add(IDC_COMPRESSION, m_compression)->setObjectName(QString::number(IDC_COMPRESSION));
  cl->addWidget(m_compression);
  cl->addWidget(new QLabel(U("%[25,400]"), compressed));
  cl->addWidget(new QLabel(U("过载保护增益(P0814)"), compressed));
  m_gain = new QLineEdit(compressed);
  Add(IDC_GAIN, m_gain)->setObjectName(QString::number(IDC_GAIN));
  cl->addWidget(m_gain);
  cl->addWidget(new QLabel(U("%[25,400]"), compressed));
  cl->addWidget(button(compressed, IDC_PREVIEW, "生成压缩后曲线", &CMotorOverloadSettingDialog::OnPreview));
  cl->addWidget(button(compressed, IDC_WRITE_FACTORS, "下载", &CMotorOverloadSettingDialog::OnWriteFactors));
  top->addWidget(compressed);

  // Initialisation: the drive store, for a direct drive always.
  m_drive->setChecked(true);
  m_drive->setEnabled(!m_directDrive);
  m_motor->setEnabled(!m_directDrive);
  m_selection->setCurrentIndex(0);
  m_list->setColumnCount(3);
  m_list->setHorizontalHeaderLabels({U("索引"), U("电流(%)"), U("过载时间(S)")});
  m_list->setColumnWidth(0, 60);
  m_list->setColumnWidth(1, 90);
  m_list->setColumnWidth(2, 90);
  // The last column takes the rest of the width, so no blank band is left.
  m_list->horizontalHeader()->setStretchLastSection(true);
  m_list->setStyleSheet("QTableWidget { background: white; }");
  m_list->check = [this](int row, const QString& text) { return CheckTime(row, text); };
  RedrawCurve();
  UpdateControls();
}

CMotorOverloadSettingDialog::~CMotorOverloadSettingDialog() {
  // A sequence still running ends at its next step.
  Commands().Interrupt();
}

void CMotorOverloadSettingDialog::FillList() {
  m_list->setRowCount(0);
  m_list->setRowCount(static_cast<int>(m_curve.points.size()));
  for (int r = 0; r < static_cast<int>(m_curve.points.size()); ++r) {
    const OverloadPoint& p = m_curve.points[static_cast<size_t>(r)];
    const QString texts[3] = {Q(numtext::Format("%3d", p.index)), Q(numtext::Format("%.1f", p.current)),
                              Q(numtext::Format("%.1f", p.time))};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setTextAlignment(c == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
      m_list->setItem(r, c, item);
    }
  }
}

void CMotorOverloadSettingDialog::RedrawCurve() {
  std::vector<std::pair<double, double>> pts;
  for (const OverloadPoint& p : m_curve.points) pts.emplace_back(p.current, p.time);
  m_chart->SetPoints(std::move(pts));
}

void CMotorOverloadSettingDialog::UpdateControls() {
  m_id->setText(QString::number(m_curve.motorId));
  m_power->setText(Q(numtext::Format("%g", m_curve.power)));
  m_compression->setText(QString::number(m_factors.compression));
  m_gain->setText(QString::number(m_factors.gain));
}

bool CMotorOverloadSettingDialog::TakeControls() {
  double power = 0;
  int64_t compression = 0, gain = 0;
  if (!NumberOf(IDC_POWER, power) || !IntegerOf(IDC_COMPRESSION, compression, INT32_MIN, INT32_MAX) ||
      !IntegerOf(IDC_GAIN, gain, INT32_MIN, INT32_MAX))
    return false;
  m_curve.power = power;
  m_factors.compression = static_cast<int>(compression);
  m_factors.gain = static_cast<int>(gain);
  return true;
}

bool CMotorOverloadSettingDialog::CheckTime(int row, const QString& text) {
  double t = 0;
  if (!typednum::Decimal(text, &t)) {
    Tell(NotANumber());
    return false;
  }
  if (row < 0 || row >= static_cast<int>(m_curve.points.size())) return false;
  if (!overload::TimeFits(m_curve.points, static_cast<size_t>(row), t)) {
    Tell(U("当前电流的过载时间范围：[下一段过载时间, 上一段过载时间]"));
    return false;
  }
  m_curve.points[static_cast<size_t>(row)].time = t;
  RedrawCurve();
  return true;
}

void CMotorOverloadSettingDialog::OnLoadFile() {
  const QString path = MotorFileChooser::Instance().open(this, QString(), Q(m_c.folder), U("*.mto"));
  if (!path.isEmpty()) {
    std::string text, why;
    OverloadCurveData read;
    // A refused file, or one that cannot be read, changes nothing: the curve
    // shown stays. The reason names the file.
    if (!motor::LoadTextFile(path.toStdString(), text, 1 << 20, &why)) {
      Tell(U("过载曲线文件无法加载：") + Q(why));
    } else if (read = overload::ParseMtoFile(text, 10000, &why); !why.empty()) {
      Tell(U("过载曲线文件无法加载：") + path + "\n" + Q(why));
    } else {
      m_curve = std::move(read);
      FillList();
      RedrawCurve();
    }
  }
  UpdateControls();
}

void CMotorOverloadSettingDialog::OnSaveFile() {
  if (!TakeControls()) return;
  const QString path = MotorFileChooser::Instance().save(
      this, QString(), Q(m_c.folder), Q(overload::ProposedFileName(m_id->text().toStdString(), m_curve.power)),
      "mto", motorqt::QtFilter("Motor Overload Data(*.mto)|*.mto|All Files(*.*)|*.*||"));
  if (path.isEmpty()) return;
  OverloadCurveData save = m_curve;
  // The id field (not editable) shows the curve's id; a text that is not
  // wholly one integer keeps it.
  typednum::Int32(m_id->text(), &save.motorId);
  if (!motor::SaveTextFile(path.toStdString(), overload::FormatMtoFile(save)))
    Tell(U("过载曲线文件保存失败。"));
}

void CMotorOverloadSettingDialog::Begin() {
  m_busy = true;
  for (int id : {IDC_UPLOAD, IDC_DOWNLOAD, IDC_WRITE_FACTORS, IDC_READ_SELECTION, IDC_WRITE_SELECTION})
    SetEnabled(id, false);
}

void CMotorOverloadSettingDialog::End() {
  m_busy = false;
  for (int id : {IDC_UPLOAD, IDC_DOWNLOAD, IDC_WRITE_FACTORS, IDC_READ_SELECTION, IDC_WRITE_SELECTION})
    SetEnabled(id, true);
}

bool CMotorOverloadSettingDialog::Continue(const overload::Step& step) {
  if (!step.goOn) {
    Finish(step);
    return false;
  }
  for (const std::string& text : step.messages) Tell(text);
  return true;
}

void CMotorOverloadSettingDialog::Finish(const overload::Step& step) {
  for (const std::string& text : step.messages) Tell(text);
  End();
}

void CMotorOverloadSettingDialog::WaitForCommand(const char* text, std::function<void(bool)> next) {
  const QueueRun run = [this](std::function<void(const Context&)> work, std::function<void()> then) {
    RunDrive(std::move(work), std::move(then));
  };
  PollRegisterFollowing(this, m_c.link.access, run, U(text), overload::kCommandRegister, overload::kCommandDone,
                        overload::kCommandFailed, overload::kCommandLimitMs,
                        [next = std::move(next)](int code) { next(code == 1); });
}

void CMotorOverloadSettingDialog::OnUpload() {
  if (m_busy) return;
  struct Upload {
    OverloadCurveData curve;
    overload::Factors factors;
    overload::Step step;
  };
  auto st = std::make_shared<Upload>();
  st->curve = m_curve;
  st->factors = m_factors;
  const overload::Store store = m_drive->isChecked() ? overload::Store::kDrive : overload::Store::kMotor;
  const MotorLink link = m_c.link;
  Begin();
  RunDrive(
      [st, store, link](const Context& ctx) {
        st->step = overload::StartUpload(link, store, st->factors, [&ctx] { return ctx.Interrupted(); });
      },
      [this, st, link] {
        if (!Continue(st->step)) return;
        WaitForCommand(overload::kUploadWaitText, [this, st, link](bool done) {
          // The drive's failure was told with the wait; the curve, the list
          // and the chart stay as they were.
          if (!done) return End();
          RunDrive([st, link] { st->step = overload::FinishUpload(link, st->curve); },
                   [this, st] {
                     if (st->step.goOn) {
                       m_curve = std::move(st->curve);
                       m_factors = st->factors;
                       FillList();
                       RedrawCurve();
                       UpdateControls();
                     }
                     Finish(st->step);
                   });
        });
      });
}

void CMotorOverloadSettingDialog::OnDownload() {
  if (m_busy || !TakeControls()) return;
  OverloadCurveData curve = m_curve;
  typednum::Int32(m_id->text(), &curve.motorId);
  const overload::Store store = m_drive->isChecked() ? overload::Store::kDrive : overload::Store::kMotor;
  const bool directDrive = m_directDrive;
  const MotorLink link = m_c.link;
  auto step = std::make_shared<overload::Step>();
  Begin();
  RunDrive(
      [link, store, directDrive, curve, step](const Context& ctx) {
        *step = overload::StartDownload(link, store, directDrive, curve, [&ctx] { return ctx.Interrupted(); });
      },
      [this, step, link] {
        if (!Continue(*step)) return;
        WaitForCommand(overload::kDownloadWaitText, [this, link](bool stored) {
          const overload::Step last{{overload::DownloadEnd(stored)}, stored};
          if (!stored) return Finish(last);
          QPointer<CMotorOverloadSettingDialog> card(this);
          const bool restart = Ask(U(overload::kRestartQuestion));
          if (!card) return;  // the card went while the question was open
          if (!restart) return Finish(last);
          RunDrive([link] { overload::Restart(link); }, [this, last] { Finish(last); });
        });
      });
}

void CMotorOverloadSettingDialog::OnPreview() {
  if (!TakeControls()) return;
  std::string message;
  if (!overload::CheckFactors(m_factors, message)) {
    Tell(message);
    return;
  }
  m_chart->SetPoints(overload::CompressedCurve(m_curve.points, m_factors.compression, m_factors.gain));
}

void CMotorOverloadSettingDialog::OnWriteFactors() {
  if (m_busy || !TakeControls()) return;
  const overload::Factors f = m_factors;
  const MotorLink link = m_c.link;
  auto step = std::make_shared<overload::Step>();
  Begin();
  RunDrive([link, f, step] { *step = overload::WriteFactors(link, f); },
           [this, step] { Finish(*step); });
}

void CMotorOverloadSettingDialog::OnReadSelection() {
  if (m_busy) return;
  auto selection = std::make_shared<int>(m_selection->currentIndex());
  auto step = std::make_shared<overload::Step>();
  const MotorLink link = m_c.link;
  Begin();
  RunDrive([link, selection, step] { *step = overload::ReadSelection(link, *selection); },
           [this, selection, step] {
             if (step->goOn) m_selection->setCurrentIndex(*selection);
             Finish(*step);
           });
}

void CMotorOverloadSettingDialog::OnWriteSelection() {
  if (m_busy) return;
  const int selection = m_selection->currentIndex();
  auto step = std::make_shared<overload::Step>();
  const MotorLink link = m_c.link;
  Begin();
  RunDrive([link, selection, step] { *step = overload::WriteSelection(link, selection); },
           [this, step] { Finish(*step); });
}

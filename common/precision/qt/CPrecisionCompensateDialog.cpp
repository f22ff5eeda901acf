#include "CPrecisionCompensateDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <memory>

#include "CCompensationChart.h"
#include "CFileChooser.h"
#include "CompensationFiles.h"
#include "CompensationTransfer.h"

using namespace precision;

namespace {

enum : int {
  kList = 1088, kChart = 6621, kLoad = 6703, kSave = 6661, kEnable = 6270, kStart = 6626, kCount = 6627,
  kInterval = 6628, kDownload = 6623, kUpload = 6630, kLamp = 6796, kStatusPos = 6638, kStatusErr = 6639,
  kPitchMode = 6350, kBacklashMode = 6351, kBacklash = 6629, kInvert = 6271, kSwap = 6272,
};

QString Fixed(double v, int decimals) { return QString::asprintf("%.*f", decimals, v); }

}  // namespace

CPrecisionCompensateDialog::CPrecisionCompensateDialog(const PrecisionTarget& target, QWidget* parent)
    : CPrecisionPage(target, parent) {
  Build();
  chooseOpenFile = [this] {
    const QString filter = QString::fromStdString(OpenFileFilter(m_target.kind, m_target.formats));
    return CFileChooser::Instance()->Open(this, QString(), QString(), filter);
  };
  chooseSaveFile = [this] {
    const QString name = QString::fromStdString(ProposedCpsName(std::time(nullptr))) + ".cps";
    QString path = CFileChooser::Instance()->Save(this, QString(), QString(), name, QString(), QStringLiteral("*.cps (*.cps)"));
    if (!path.isEmpty() && !path.contains('.')) path += ".cps";
    return path;
  };
  // The switch as the drive holds it when the page opens; it takes clicks
  // once read.
  struct Switch {
    bool read = false;
    uint16_t value = 0;
  };
  auto sw = std::make_shared<Switch>();
  SetEnabled(kEnable, false);
  RunDrive([sw](DriveLink& d) { sw->read = d.Read16(reg::kEnable, sw->value); },
           [this, sw] {
             SetEnabled(kEnable, true);
             if (!sw->read) return;
             ControlAs<QCheckBox>(kEnable)->setChecked(sw->value != 0);
             if (m_target.kind == AxisKind::BallScrew && sw->value != 0) {
               SetEnabled(kPitchMode, false);
               SetEnabled(kBacklashMode, false);
             }
           });
  // The status pass, between the page's commands every 500 ms: the switch,
  // and the status while it is on.
  StartWatch(
      [this, drive = m_target.drive, owned = m_target.ownedDrive, kind = m_target.kind](const Context& ctx) {
        uint16_t value = 0;
        if (!drive->Read16(reg::kEnable, value)) return 0;
        CompensationStatus s;
        if (value != 0) s = ReadCompensationStatus(*drive, kind);
        const bool on = value != 0;
        const QString pos = QString::fromStdString(s.position), err = QString::fromStdString(s.error);
        // The page is only looked at on its own thread.
        ctx.Report([this, on, pos, err] { OnStatus(on, pos, err); });
        return 0;
      },
      {}, 500);
}

CPrecisionCompensateDialog::~CPrecisionCompensateDialog() { StopWatch(); }

void CPrecisionCompensateDialog::Build() {
  const bool ball = m_target.kind == AxisKind::BallScrew, rotary = m_target.kind == AxisKind::Rotary;
  auto* grid = new QGridLayout(this);
  m_chart = Add(kChart, new CCompensationChart(this));
  m_chart->SetTitles(ball ? QString() : QStringLiteral("索引"),
                     rotary ? QStringLiteral("补偿(0.001rad)") : QStringLiteral("补偿(um)"));
  m_list = Add(kList, new QTableWidget(0, 3, this));
  m_list->setHorizontalHeaderLabels({QStringLiteral("索引"), rotary ? QStringLiteral("位置(°)") : QStringLiteral("位置(mm)"),
                                     rotary ? QStringLiteral("补偿(0.001rad)") : QStringLiteral("补偿(um)")});
  m_list->setColumnWidth(0, 60);
  m_list->setColumnWidth(1, 90);
  m_list->setColumnWidth(2, rotary ? 110 : 90);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->verticalHeader()->setVisible(false);
  m_list->setMinimumWidth(290);
  grid->addWidget(m_list, 0, 0, 3, 1);
  grid->addWidget(m_chart, 0, 1, 1, 2);

  auto* table = new QGroupBox(QStringLiteral("补偿表"), this);
  auto* tg = new QGridLayout(table);
  auto edit = [this](int id) {
    auto* e = Add(id, new QLineEdit(this));
    e->setMinimumWidth(80);
    e->setMaximumWidth(110);
    return e;
  };
  tg->addWidget(new QLabel(QStringLiteral("起始位置："), table), 0, 0);
  tg->addWidget(edit(kStart), 0, 1);
  tg->addWidget(new QLabel(QStringLiteral("矫正点数："), table), 1, 0);
  tg->addWidget(edit(kCount), 1, 1);
  tg->addWidget(new QLabel(QStringLiteral("矫正间距："), table), 2, 0);
  tg->addWidget(edit(kInterval), 2, 1);
  auto* load = Add(kLoad, new QPushButton(QStringLiteral("加载文件"), table));
  auto* save = Add(kSave, new QPushButton(QStringLiteral("保存文件"), table));
  auto* down = Add(kDownload, new QPushButton(QStringLiteral("下载"), table));
  auto* up = Add(kUpload, new QPushButton(QStringLiteral("上传"), table));
  tg->addWidget(load, 0, 2);
  tg->addWidget(save, 1, 2);
  tg->addWidget(down, 2, 2);
  tg->addWidget(up, 3, 2);
  if (ball) {
    tg->addWidget(new QLabel(QStringLiteral("反向间隙误差："), table), 3, 0);
    tg->addWidget(edit(kBacklash), 3, 1);
  }
  grid->addWidget(table, 1, 1);

  auto* state = new QGroupBox(QStringLiteral("补偿使能"), this);
  auto* sg = new QGridLayout(state);
  auto* enable = Add(kEnable, new QCheckBox(QStringLiteral("激活矫正"), state));
  sg->addWidget(enable, 0, 0, 1, 2);
  int row = 1;
  if (ball) {
    auto* pitch = Add(kPitchMode, new QComboBox(state));
    pitch->addItems({QStringLiteral("0-不补偿"), QStringLiteral("1-单向螺距补偿"), QStringLiteral("2-双向螺距补偿")});
    auto* back = Add(kBacklashMode, new QComboBox(state));
    back->addItems({QStringLiteral("0-不补偿"), QStringLiteral("1-补偿")});
    sg->addWidget(new QLabel(QStringLiteral("杆螺距补偿方式"), state), row, 0);
    sg->addWidget(pitch, row++, 1);
    sg->addWidget(new QLabel(QStringLiteral("反向间隙补偿使能"), state), row, 0);
    sg->addWidget(back, row++, 1);
    auto* inv = Add(kInvert, new QCheckBox(QStringLiteral("初始间隙啮合点取反"), state));
    auto* swap = Add(kSwap, new QCheckBox(QStringLiteral("补偿正反曲线对调"), state));
    sg->addWidget(inv, row++, 0, 1, 2);
    sg->addWidget(swap, row++, 0, 1, 2);
    connect(inv, &QCheckBox::clicked, this, [this](bool c) { OnOptionToggled(kInvert, reg::kInvertEngagement, c); });
    connect(swap, &QCheckBox::clicked, this, [this](bool c) { OnOptionToggled(kSwap, reg::kSwapCurves, c); });
  }
  auto* lamp = Add(kLamp, new QLabel(state));
  lamp->setPixmap(StateLamp(false));
  sg->addWidget(new QLabel(QStringLiteral("补偿状态："), state), row, 0);
  sg->addWidget(lamp, row++, 1);
  auto* pos = Add(kStatusPos, new QLineEdit(QStringLiteral("--"), state));
  auto* err = Add(kStatusErr, new QLineEdit(QStringLiteral("--"), state));
  pos->setReadOnly(true);
  err->setReadOnly(true);
  sg->addWidget(new QLabel(QStringLiteral("补偿位置："), state), row, 0);
  sg->addWidget(pos, row++, 1);
  sg->addWidget(new QLabel(rotary ? QStringLiteral("补偿误差(arcsecs)：") : QStringLiteral("补偿误差："), state), row, 0);
  sg->addWidget(err, row++, 1);
  grid->addWidget(state, 1, 2, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);

  connect(load, &QPushButton::clicked, this, [this] {
    const QString path = chooseOpenFile();
    if (!path.isEmpty()) LoadFile(path);
  });
  connect(save, &QPushButton::clicked, this, [this] {
    const QString path = chooseSaveFile();
    if (!path.isEmpty()) SaveFile(path);
  });
  connect(down, &QPushButton::clicked, this, &CPrecisionCompensateDialog::Download);
  connect(up, &QPushButton::clicked, this, &CPrecisionCompensateDialog::Upload);
  connect(enable, &QCheckBox::clicked, this, &CPrecisionCompensateDialog::OnEnableToggled);
  for (int id : {int(kStart), int(kInterval)})
    connect(ControlAs<QLineEdit>(id), &QLineEdit::editingFinished, this, &CPrecisionCompensateDialog::ConfirmGeometry);
  ShowMembers();
}

void CPrecisionCompensateDialog::ShowMembers() {
  SetText(kStart, Fixed(m_table.start, 2));
  SetText(kCount, QString::number(m_table.count));
  SetText(kInterval, Fixed(m_table.interval, 2));
  if (m_target.kind == AxisKind::BallScrew) SetText(kBacklash, Fixed(m_table.backlash, 2));
}

bool CPrecisionCompensateDialog::TakeMembers() {
  double start = 0, interval = 0, backlash = 0;
  int count = 0;
  if (!NumberOf(kStart, start) || !IntegerOf(kCount, count) || !NumberOf(kInterval, interval)) return false;
  if (m_target.kind == AxisKind::BallScrew && !NumberOf(kBacklash, backlash)) return false;
  m_table.start = start;
  m_table.count = count;
  m_table.interval = interval;
  m_table.backlash = backlash;
  return true;
}

void CPrecisionCompensateDialog::ConfirmGeometry() {
  if (!TakeMembers()) return;
  RecomputeRowPositions(m_table, m_target.kind);
  RefreshList();
}

void CPrecisionCompensateDialog::RefreshList() {
  const int decimals = m_target.kind == AxisKind::Rotary ? 4 : 6;
  m_list->setRowCount(static_cast<int>(m_table.rows.size()));
  for (int i = 0; i < m_list->rowCount(); ++i) {
    const CompensationPoint& p = m_table.rows[static_cast<size_t>(i)];
    const QString cells[] = {QString::asprintf("%3d", p.index), Fixed(p.position, 6), Fixed(p.compensation, decimals)};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
      m_list->setItem(i, c, item);
    }
  }
}

void CPrecisionCompensateDialog::RefreshChart() {
  const auto& rows = m_table.rows;
  QVector<CCompensationChart::Series> series;
  if (m_target.kind == AxisKind::BallScrew) {
    const size_t n = rows.size(), half = n / 2;
    CCompensationChart::Series fwd{QStringLiteral("正向补偿"), Qt::blue, {}}, rev{QStringLiteral("反向补偿"), QColor(0, 128, 0), {}};
    for (size_t i = 0; i < half; ++i) fwd.points.push_back({double(rows[i].index), rows[i].compensation});
    for (size_t i = n; i > half; --i) rev.points.push_back({double(rows[i - 1].index), rows[i - 1].compensation});
    double sum = 0;
    for (int j = 0; j < fwd.points.size(); ++j)
      sum += fwd.points[j].y() - (j < rev.points.size() ? rev.points[j].y() : 0.0);
    m_table.backlash = fwd.points.isEmpty() ? 0 : std::fabs(sum / fwd.points.size());
    series = {fwd, rev};
  } else {
    CCompensationChart::Series one{QStringLiteral("Series 1"), Qt::blue, {}};
    for (const auto& r : rows) one.points.push_back({double(r.index), r.compensation});
    series = {one};
  }
  m_chart->SetSeries(series);
  ShowMembers();
  m_chart->setFocus();
}

void CPrecisionCompensateDialog::LoadFile(const QString& path) {
  // A refused file changes nothing: the table is read aside and taken whole.
  CompensationTable read = m_table;
  const FileResult r = ImportCompensationFile(path.toStdString(), read, m_target.kind, m_target.formats);
  if (!r.ok) {
    Tell(QStringLiteral("加载文件失败：") + path + "\n" + QString::fromStdString(r.error));
    return;
  }
  m_table = std::move(read);
  DeriveTableGeometry(m_table, m_target.kind);
  RefreshList();
  RefreshChart();
}

void CPrecisionCompensateDialog::SaveFile(const QString& path) {
  if (!WriteCpsFile(path.toStdString(), m_table)) Tell(QStringLiteral("保存文件失败：") + path);
}

void CPrecisionCompensateDialog::Download() {
  if (!TakeMembers()) return;
  SetEnabled(kDownload, false);
  auto r = std::make_shared<CommandResult>();
  RunDrive([r, table = m_table, kind = m_target.kind](DriveLink& d) { *r = DownloadCommand(d, table, kind, table.count); },
           [this, r] {
             Tell(QString::fromStdString(r->message));
             // The reset once the user has read that it follows.
             if (r->ok) RunDrive([](DriveLink& d) { ResetAfterDownload(d); }, [this] { SetEnabled(kDownload, true); });
             else SetEnabled(kDownload, true);
           });
}

void CPrecisionCompensateDialog::Upload() {
  SetEnabled(kUpload, false);
  struct Uploaded {
    CommandResult r;
    CompensationTable table;
  };
  auto up = std::make_shared<Uploaded>();
  RunDrive([up, kind = m_target.kind](DriveLink& d) { up->r = UploadCommand(d, kind, up->table); },
           [this, up] {
             SetEnabled(kUpload, true);
             if (up->r.message == "伺服使能状态下无法读取补偿参数！") return Tell(QString::fromStdString(up->r.message));
             m_table = up->table;  // a failed upload leaves the table empty
             RefreshList();
             RefreshChart();
             Tell(QString::fromStdString(up->r.message));
           });
}

namespace {

// A switch written unless the servo is on.
struct SwitchWrite {
  bool servoOn = false, written = false;
};

}  // namespace

void CPrecisionCompensateDialog::OnEnableToggled(bool checked) {
  const bool ball = m_target.kind == AxisKind::BallScrew;
  int mode = checked ? 1 : 0;
  if (ball && checked)
    mode = BallScrewModeValue(ControlAs<QComboBox>(kPitchMode)->currentIndex(),
                              ControlAs<QComboBox>(kBacklashMode)->currentIndex());
  // The box takes no click until the drive has answered this one.
  SetEnabled(kEnable, false);
  auto w = std::make_shared<SwitchWrite>();
  RunDrive(
      [w, checked, mode, servoCheck = m_target.switchRefusedWhileServoOn](DriveLink& d) {
        w->servoOn = servoCheck && checked && d.DriveState(kTries) == kStateEnabled;
        if (!w->servoOn) w->written = d.Write16(reg::kEnable, static_cast<uint16_t>(mode));
      },
      [this, w, checked, ball] {
        auto* box = ControlAs<QCheckBox>(kEnable);
        SetEnabled(kEnable, true);
        if (w->servoOn) Tell(QStringLiteral("伺服使能状态下无法下载！"));
        if (checked && !w->written) box->setChecked(false);
        if (!checked && !w->written) {
          box->setChecked(true);
          Tell(QStringLiteral("设备不在线"));
        }
        if (ball) {
          const bool lock = box->isChecked() && checked && w->written;
          SetEnabled(kPitchMode, !lock);
          SetEnabled(kBacklashMode, !lock);
        }
      });
}

void CPrecisionCompensateDialog::OnOptionToggled(int id, uint16_t reg, bool checked) {
  SetEnabled(id, false);
  auto w = std::make_shared<SwitchWrite>();
  RunDrive(
      [w, reg, checked](DriveLink& d) {
        w->servoOn = d.DriveState(kTries) == kStateEnabled;
        if (!w->servoOn) w->written = d.Write16(reg, checked ? 1 : 0);
      },
      [this, w, id, checked] {
        SetEnabled(id, true);
        if (w->servoOn) Tell(QStringLiteral("伺服使能状态下无法下载！"));
        else if (!w->written) Tell(QStringLiteral("更新参数失败，请检查通信是否正常！"));
        if (!w->written) ControlAs<QCheckBox>(id)->setChecked(!checked);
      });
}

void CPrecisionCompensateDialog::OnStatus(bool on, const QString& position, const QString& error) {
  // While compensation is off the texts keep their last values.
  SetLamp(on);
  if (on) {
    SetText(kStatusErr, error);
    SetText(kStatusPos, position);
  }
}

void CPrecisionCompensateDialog::SetLamp(bool on) {
  m_lampOn = on;
  ControlAs<QLabel>(kLamp)->setPixmap(StateLamp(on));
}

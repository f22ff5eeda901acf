// The FRF window's curves: display of an analysed or loaded curve, the
// comparison list and the .frf files.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <cstring>

#include "CBodeChartCtrl.h"
#include "CCompareListBox.h"
#include "CMechanicalBodeChart.h"
#include "CQornEdit.h"
#include "ColorRef.h"
#include "FrfFile.h"
#include "common/ini/TextLines.h"
#include "CFileChooser.h"

using namespace frf;

namespace {
const QString kFilter = QStringLiteral("FRF Files(*.frf);;All Files(*.*)");
}

void CMechanicalBodeChart::ShowAnalyseWave(const double* gain, const double* phase, const double* frequency,
                                           int count) {
  count = std::clamp(count, 0, kCurvePoints);
  m_pChart->Clear();
  const int type = m_pType->currentIndex();
  auto skipped = [&](int i) { return type == kOpenLoop && phase[i] < -180.0 && frequency[i] < 20.0; };
  for (int i = 0; i < count; ++i)
    if (!skipped(i)) m_pChart->AddPhaseData(static_cast<float>(frequency[i]), static_cast<float>(phase[i]));
  for (int i = 0; i < count; ++i)
    if (!skipped(i)) m_pChart->AddGainData(static_cast<float>(frequency[i]), static_cast<float>(gain[i]));
  if (type == kClosedLoop) {
    m_pChart->ShowCloseLoopArea(true);
    m_pChart->ShowBandwidth();
  } else if (type == kOpenLoop) {
    m_pChart->Show6DbLine(true);
    m_pChart->ShowAngle30Line(true);
    m_pChart->ShowMargin();
  } else if (type == kMechanical) {
    m_pChart->ShowGainMaxLimitLabel();
    if (int f = m_pChart->GetFirstResonateFrequnce()) {
      m_nFrequency3 = std::min(f, 5000);
      SetFrequencyHighlight(m_pFreq3, true);
    }
    if (int f = m_pChart->GetSecondResonateFrequnce()) {
      m_nFrequency4 = std::min(f, 5000);
      SetFrequencyHighlight(m_pFreq4, true);
    }
    UpdateData(false);
  }
  m_pChart->InvalidatePlot();
}

// ---------------------------------------------------------------- comparison

void CMechanicalBodeChart::OnBntScopeAddToCompare() {
  if (m_compare.GetCount() >= kMaxCompare) {
    Tell(QStringLiteral("最多支持5个对比波形"));
    return;
  }
  auto* item = new AnalyseDataHistoryItem;
  item->frequency = m_display.frequency;
  item->gain = m_display.gain;
  item->phase = m_display.phase;
  item->count = m_display.count;
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  item->name = QString::asprintf("%04d%02d%02d%02d%02d%02d%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                                 t.second(), t.msec())
                   .toStdString();
  if (!AddHistoryItem(item)) delete item;
}

bool CMechanicalBodeChart::AddHistoryItem(AnalyseDataHistoryItem* item) {
  if (m_compare.Find(item->name) != nullptr) return false;  // two additions within one millisecond
  const int count = std::clamp(item->count, 0, kCurvePoints);
  for (int i = 0; i < count; ++i)
    if (!IsCurvePoint(item->frequency[size_t(i)], item->phase[size_t(i)], item->gain[size_t(i)])) {
      Tell(QStringLiteral("对比波形第%1个点无效，未加入对比").arg(i + 1));
      return false;
    }
  const QString name = QString::fromStdString(item->name);
  QSignalBlocker quiet(m_pCompare);
  const int position = m_pCompare->AddEntry(name);
  item->colour = CompareColour(position);
  m_pCompare->SetEntryData(position, item);
  m_pCompare->SetEntryColour(position, ColorFromRef(item->colour));
  const QColor c = ColorFromRef(item->colour);
  m_pChart->CreateGainLine(name, static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                           static_cast<uint8_t>(c.blue()), item->gain.data(), item->phase.data(),
                           item->frequency.data(), item->count);
  m_pChart->ShowCompareline(name, false);
  m_compare.Add(item->name, item, 1);
  return true;
}

void CMechanicalBodeChart::OnCheckchangeList(QListWidgetItem* entry) {
  auto* item = static_cast<AnalyseDataHistoryItem*>(CCompareListBox::EntryData(entry));
  if (!item) return;
  m_pChart->ShowCompareline(QString::fromStdString(item->name), entry->checkState() == Qt::Checked);
}

void CMechanicalBodeChart::OnBntClearScopeCompare() {
  for (AnalyseDataHistoryItem* item : m_compare.m_array) m_pChart->RemoveCompareline(QString::fromStdString(item->name));
  m_compare.DeleteAll();
  QSignalBlocker quiet(m_pCompare);
  m_pCompare->clear();
}

void CMechanicalBodeChart::OnBnClickedCheckMarker() {
  m_pChart->ShowMarker(m_pMarker->isChecked());
  m_pChart->InvalidatePlot();
}

void CMechanicalBodeChart::OnBnClickedClear() {
  m_pChart->Clear();
  m_pChart->InvalidatePlot();
}

// ---------------------------------------------------------------- files

void CMechanicalBodeChart::OnBntSaveScopeData() {
  const QString path =
      CFileChooser::Instance()->Save(this, QString(), QString(), QString(), QStringLiteral("frf"), kFilter);
  if (!path.isEmpty() && QFileInfo::exists(path) &&
      !Ask(QStringLiteral("目录下存在同名文件，是否覆盖？")))
    return;
  if (path.isEmpty()) return;
  FrfFileHeader header;
  header.sampleFrequency = m_nSampleFrequency;
  header.amplitude = m_nAmplitude;
  header.testType = m_pType->currentIndex();
  header.count = m_display.count;
  const tw::ReplaceResult r = WriteFrfFile(path.toStdString(), header, m_display.frequency.data(),
                                           m_display.phase.data(), m_display.gain.data());
  if (r.stage == tw::ReplaceResult::kCreate)
    Tell(QStringLiteral("打开文件失败"));
  else if (!r)
    Tell(QStringLiteral("保存文件失败：%1").arg(QString::fromLocal8Bit(std::strerror(r.error))));
}

void CMechanicalBodeChart::OnBntScopeLoad() {
  const QString path = CFileChooser::Instance()->Open(this, QString(), QString(), kFilter);
  if (path.isEmpty()) return;
  LoadFileToData(path);
}

int CMechanicalBodeChart::LoadFileToData(const QString& path) {
  // The displayed curve and the chart change together, and only for a file
  // that was read whole: after a refused file both still show the former
  // curve, which a save then writes.
  const int rc = ReadScopeDataFile(path);
  if (rc != 0) return rc;
  ShowAnalyseWave(m_display.gain.data(), m_display.phase.data(), m_display.frequency.data(), m_display.count);
  UpdateData(false);
  return 0;
}

int CMechanicalBodeChart::ReadScopeDataFile(const QString& path) {
  if (path.isEmpty()) return -1;
  FrfFileHeader header{m_nSampleFrequency, m_nAmplitude, m_pType->currentIndex(), 0};
  FrfCurve loaded;
  FrfReadDetail detail;
  switch (ReadFrfFile(path.toStdString(), header, loaded.frequency.data(), loaded.phase.data(), loaded.gain.data(),
                      kCurvePoints, &detail)) {
    case FrfReadResult::CannotOpen:
      Tell(QStringLiteral("打开文件失败"));
      return -1;
    case FrfReadResult::BadHeader:
      Tell(QStringLiteral("文件头无效，不是FRF文件"));
      return -1;
    case FrfReadResult::BadCount:
      Tell(QStringLiteral("文件中的点数无效，最多%1个点").arg(kCurvePoints));
      return -1;
    case FrfReadResult::Truncated:
      Tell(QStringLiteral("文件不完整：应有%1个点，只有%2个完整的点，未加载").arg(detail.count).arg(detail.pointsRead));
      return -1;
    case FrfReadResult::BadPoint:
      Tell(QStringLiteral("文件第%1个点无效：频率须在[0.000001, %2] Hz，增益在±%3 dB，相位在±%4°以内，未加载")
                  .arg(detail.badPoint + 1)
                  .arg(kMaxFrequency, 0, 'f', 0)
                  .arg(kMaxGain, 0, 'f', 0)
                  .arg(kMaxPhase, 0, 'f', 0));
      return -1;
    case FrfReadResult::ExtraPoints:
      Tell(QStringLiteral("文件头给出%1个点，但文件中第%1个点之后还有数据，点数与文件不符，未加载").arg(detail.count));
      return -1;
    case FrfReadResult::CutShort:
      Tell(QString::fromStdString(tw::CutShortText(path.toStdString())));
      return -1;
    case FrfReadResult::Ok: break;
  }
  m_nSampleFrequency = header.sampleFrequency;
  m_nAmplitude = header.amplitude;
  loaded.count = header.count;
  m_display = std::move(loaded);
  // A type outside the list leaves it without selection.
  m_pType->setCurrentIndex(header.testType >= 0 && header.testType < m_pType->count() ? header.testType : -1);
  return 0;
}

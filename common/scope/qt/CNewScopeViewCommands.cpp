// The view's display of a recording (time axis, scroll bar), its file
// commands, zoom, read-out and panels.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolBar>
#include <cmath>
#include <cstdio>

#include "CDIDOSelecDlg.h"
#include "CFileChooser.h"
#include "CNewScopeContiPathDlg.h"
#include "CNewScopeCursorDlg.h"
#include "CNewScopeView.h"
#include "COSCSettingChildDialog.h"
#include "CVScope.h"
#include "CWordBitMonitorDlg.h"
#include "EmergencyStopReach.h"
#include "LanguageTexts.h"
#include "TypedNumber.h"

namespace {
QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }
QString U(const char* s) { return QString::fromUtf8(s); }
bool HasCsvExtension(const QString& path) { return QFileInfo(path).suffix().compare("csv", Qt::CaseInsensitive) == 0; }
constexpr int kWholePage = 655350;
}  // namespace

QString CNewScopeView::Program() const { return QString::fromStdString(m_context.form.programName); }
// Where the file choosers start: the folder the wave files are saved to.
QString CNewScopeView::SaveFolder() const { return QString::fromStdString(m_saveFolder); }

std::array<std::string, 4> CNewScopeView::ChannelNames() const {
  std::array<std::string, 4> names;
  for (int k = 0; k < 4; ++k) names[size_t(k)] = m_card->GetChannelName(k + 1);
  return names;
}

ScopeRecordingInfo CNewScopeView::RecordingInfo() const {
  ScopeRecordingInfo info;
  for (int i = 0; i < 10; ++i) info.setup[size_t(i)] = m_setup[size_t(i)];
  info.firstSample = m_plot->m_firstSample;
  info.samplePeriodMs = m_plot->m_samplePeriod;
  info.basePeriodMs = m_card->BasePeriodMs();
  info.startTime = m_startTime;
  auto sel = [](const CDIDOChannel& c) {
    CBitChannelSel s;
    s.bitset = int(c.m_selection);
    s.names = c.m_names;
    s.colours = c.m_colours;
    return s;
  };
  info.di = sel(m_plot->m_di);
  info.dout = sel(m_plot->m_do);
  return info;
}

void CNewScopeView::ShowCapture(int firstSample) {
  const SampleBuffers& buffers = m_lastCapture.samples;
  // Where the program's form says so, mode 3 shows four times, mode 4 twice
  // as many samples per channel.
  const int mode = m_context.form.samplesByMode ? m_lastCapture.setup.mode : 0;
  const int N = (m_settings.scopePoints / 4000) * 1000 * (mode == 3 ? 4 : mode == 4 ? 2 : 1);
  m_plot->m_firstSample = firstSample;
  for (int k = 0; k < 4; ++k) {
    const CChannelInfo* info = m_card->GetChannelInfo(k + 1);
    if (!info || info->code == 0) continue;
    if (k < 2 || info->code >= 128) {
      CChannel& ch = m_plot->m_ch[size_t(k)];
      ch.AppendSamples(buffers.values[size_t(k)], N);
      ch.m_name = m_card->GetChannelName(k + 1);
      ch.AutoRange();
    } else if (k == 2) {
      m_plot->m_di.AppendSamples(buffers.di, N);
      const CBitChannelSel s = m_card->CollectDIBits();
      m_plot->m_di.SetBitSelection(s.bitset, s.names, s.colours);
    } else {
      m_plot->m_do.AppendSamples(buffers.dout, N);
      const CBitChannelSel s = m_card->CollectDOBits();
      m_plot->m_do.SetBitSelection(s.bitset, s.names, s.colours);
    }
  }
  m_card->AutoScaleChannels();
  m_plot->m_samplePeriod = m_card->Interval() * m_card->BasePeriodMs();
  FillCaptureTimeDivList();
  m_dataPresent = 1;
  SetScrollRange(m_plot->GetSampleCount(), kWholePage);
  m_scroll->setEnabled(false);
}

void CNewScopeView::FillCaptureTimeDivList() {
  m_timeDiv->clear();
  const int n = m_plot->GetSampleCount();
  const double dt = m_plot->m_samplePeriod;
  const int k = std::max(1, n / 100);
  m_timeDiv->addItem(L("IDS_NewScopeView_98"));
  const int i0 = n % 100 == 0 ? 99 : 100;
  for (int i = i0; i >= 1; --i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", i * k * dt / 10);
    m_timeDiv->addItem(buf);
  }
  m_timeDiv->setCurrentIndex(0);
  m_plot->SetXRange(n, 0);
  m_plot->update();
}

void CNewScopeView::FillTimeDivList(int interval) {
  m_timeDiv->clear();
  const float base = float(m_card->BasePeriodMs()), iv = float(interval);
  for (int n : {10, 20, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 2000, 5000, 10000, 20000, 50000, 60000}) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", n * base * iv);
    m_timeDiv->addItem(buf);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", m_samplesPerDiv * base * iv);
  m_timeDiv->setEditText(buf);
  const int at = m_timeDiv->findText(buf);
  if (at >= 0) m_timeDiv->setCurrentIndex(at);
}

void CNewScopeView::OnTimeDivChange(int index) {
  const QString text = m_timeDiv->itemText(index);
  const int n = m_plot->GetSampleCount();
  if (text == L("IDS_NewScopeView_98")) {
    m_plot->SetXRange(n, 0);
    SetScrollRange(n, kWholePage);
  } else if (m_state == 2) {
    // While streaming the list holds milliseconds per division of the live window.
    const double period = m_plot->m_samplePeriod > 0 ? m_plot->m_samplePeriod : 0.125;
    double ms = 0;
    if (!typednum::Decimal(text, &ms)) return;
    m_samplesPerDiv = std::max(1, static_cast<int>(ms / period));
  } else {
    // A division is at least one sample, so the window never gets narrower than 10.
    const double period = m_plot->m_samplePeriod;
    double ms = 0;
    if (!typednum::Decimal(text, &ms)) return;
    const int a = std::max(1, period > 0 ? static_cast<int>(std::trunc(ms / period)) : 1);
    m_plot->SetXSpan(a);
    m_samplesPerDiv = a;
    SetScrollRange(n, 10 * a);
    m_scroll->setValue(std::max(0, n - 10 * a));
    const int span = m_plot->m_last - m_plot->m_first;
    m_plot->m_first = m_scroll->value();
    m_plot->m_last = m_plot->m_first + span;
    m_plot->update();
  }
  m_scroll->setEnabled(m_scroll->pageStep() < n);
  RefreshCursorPanel();
}

// The bar's last position is where a window of one page ends with the
// recording: the window never scrolls past the last sample.
void CNewScopeView::SetScrollRange(int samples, int page) {
  m_scroll->setRange(0, std::max(0, samples - page));
  m_scroll->setPageStep(page);
}

void CNewScopeView::OnHScroll(int action) {
  const int p = m_scroll->value();  // before the action is applied
  const int m = m_scroll->maximum();
  const int line = (m_plot->m_last - m_plot->m_first) / 10;
  const int half = 5 * line;
  int to = p;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      if (p > line) { to = p - line; m_plot->ScrollBack(line); }
      else { to = 0; m_plot->ScrollBack(p); }
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      if (p > m - line) { to = m; m_plot->ScrollForward(m - p); }
      else { to = p + line; m_plot->ScrollForward(line); }
      break;
    case QAbstractSlider::SliderPageStepSub:
      if (p >= half) { to = p - half; m_plot->ScrollBack(half); }
      else if (p > 0) { to = 0; m_plot->ScrollBack(p); }
      break;
    case QAbstractSlider::SliderPageStepAdd:
      if (m - p > half) { to = p + half; m_plot->ScrollForward(half); }
      else if (p < m) { to = m; m_plot->ScrollForward(m - p); }
      break;
    case QAbstractSlider::SliderMove:
      to = m_scroll->sliderPosition();
      m_plot->SetXStart(to);
      break;
    default:
      break;
  }
  m_scroll->setSliderPosition(to);
  RefreshCursorPanel();
}

void CNewScopeView::RefreshCursorPanel() {
  if (m_cursorPanel && m_cursorPanel->isVisible()) m_cursorPanel->OnRefresh();
}

bool CNewScopeView::OpenWaveFile(const QString& path) {
  if (m_plot->m_zoomView) {
    m_plot->SetZoomMode(false);
    m_zoomMode = 0;
  }
  m_plot->m_showCompare = 0;
  if (path.isEmpty() || !HasCsvExtension(path)) return false;
  ScopeLoadedFile loaded;
  const ScopeResult r = ReadScopeCsv(path.toStdString(), ScopeFileTexts::FromLanguage(), loaded, m_context.form.waveFile);
  if (!r.ok) {
    // The reader's reason (which line, and why) follows the failure.
    QString text = L("IDS_NewScopeView_35");
    if (!r.message.empty()) text += "\n" + QString::fromStdString(r.message);
    Message(text, L("IDS_NewScopeView_36"));
    return false;
  }
  // A file without bit lines: its bit channels show the bits the panel
  // keeps for them.
  if (!loaded.bitLines) {
    const std::array<int, 4> codes = loaded.info.Codes();
    for (int di = 0; di < 2; ++di) {
      const int code = codes[size_t(di ? 2 : 3)];
      if (code < 1 || code >= 128) continue;
      CBitChannelSel& sel = di ? loaded.info.di : loaded.info.dout;
      sel = m_card->BitsForLoadedFile(di != 0, code);
      if (!sel.names.empty()) (di ? loaded.live.di : loaded.live.dout).SetBitSelection(sel.bitset, sel.names, sel.colours);
    }
  }
  // Bit channels stored without names get the names of the drive's
  // definitions: their places at once, their names when the function texts
  // are read on the queue (a later file drops them).
  const uint64_t opened = ++m_openGeneration;
  for (int di = 0; di < 2; ++di) {
    CBitChannelSel& sel = di ? loaded.info.di : loaded.info.dout;
    if (sel.bitset != 0 && sel.names.empty()) {
      std::unique_ptr<CBitSelecDlg> dlg;
      if (di) dlg = std::make_unique<CDISelecDlg>(m_context, sel.bitset, this);
      else dlg = std::make_unique<CDOSelecDlg>(m_context, sel.bitset, this);
      dlg->ResolveSelection(std::vector<std::string>());
      const int given = sel.bitset;
      sel.bitset = dlg->m_bitset;
      sel.names = dlg->m_names;
      sel.colours = dlg->m_colours;
      (di ? loaded.live.di : loaded.live.dout).SetBitSelection(sel.bitset, sel.names, sel.colours);
      const ScopeWindowContext context = m_context;
      auto texts = std::make_shared<std::vector<std::string>>();
      RunDrive([texts, context, di] { *texts = CBitSelecDlg::ReadFunctionTexts(context, di != 0); },
               [this, texts, di, given, opened] {
                 if (opened != m_openGeneration) return;
                 std::unique_ptr<CBitSelecDlg> named;
                 if (di) named = std::make_unique<CDISelecDlg>(m_context, given, this);
                 else named = std::make_unique<CDOSelecDlg>(m_context, given, this);
                 named->ResolveSelection(*texts);
                 (di ? m_plot->m_di : m_plot->m_do).SetBitSelection(named->m_bitset, named->m_names, named->m_colours);
                 m_plot->update();
               });
    }
  }
  // The channel boxes show the file's channels, and the curves are named
  // after them (a code the boxes do not offer leaves that box as it was).
  const std::array<int, 4> codes = loaded.info.Codes();
  for (int k = 0; k < 4; ++k) {
    m_card->SelectChannelByCode(k + 1, codes[size_t(k)]);
    loaded.live.ch[size_t(k)].m_name = m_card->GetChannelName(k + 1);
  }
  m_plot->TakeRecording(loaded.live);
  for (int k = 0; k < 4; ++k) m_plot->m_ch[size_t(k)].m_colour = m_card->ChannelColour(k + 1);
  for (int i = 0; i < 10; ++i) m_setup[size_t(i)] = loaded.info.setup[size_t(i)];
  m_startTime = loaded.info.startTime;
  m_plot->m_firstSample = loaded.info.firstSample;
  m_plot->m_samplePeriod = loaded.info.samplePeriodMs;
  m_plot->m_triggerMark = 0;
  m_card->SyncScaleLists();
  FillCaptureTimeDivList();
  m_dataPresent = 1;
  SetScrollRange(m_plot->GetSampleCount(), kWholePage);
  emit TitleChanged(path);
  UpdateCommandStates();
  return true;
}

void CNewScopeView::OnOpenWave() {
  const QString path = CFileChooser::Instance()->Open(this, L("IDS_NewScopeView_34"), SaveFolder(),
                                                      Program() + " Scope Files (*.csv);;Text Files (*.txt);;All Files (*)");
  OpenWaveFile(path);
  if (path.isEmpty()) m_plot->update();
}

// A path without ".csv" gets it; ".CSV" counts as the extension.
bool CNewScopeView::SaveWaveFile(const QString& chosen) {
  if (chosen.isEmpty()) return false;
  QString path = chosen;
  if (!HasCsvExtension(path)) path += ".csv";
  const int n = m_plot->GetSampleCount();
  const int kind = (n == 1000 || n == 2000 || n == 4000) ? 1 : 0;
  const ScopeResult r = WriteScopeCsv(path.toStdString(), RecordingInfo(), m_plot->m_live, ChannelNames(), kind,
                                      ScopeFileTexts::FromLanguage(), ScopeWriteMode::Replace, m_context.form.waveFile);
  if (!r.ok) Message(QString::fromStdString(r.message), QString::fromStdString(r.caption));
  return r.ok;
}

void CNewScopeView::OnSaveWave() {
  for (;;) {
    const QString path = CFileChooser::Instance()->Save(this, L("IDS_NewScopeView_37"), SaveFolder(), QString(),
                                                        QStringLiteral("csv"),
                                                        Program() + " Scope Files (*.csv);;All Files (*)");
    if (path.isEmpty()) return;
    const QString target = HasCsvExtension(path) ? path : path + ".csv";
    if (QFileInfo::exists(target) && !Ask(L("IDS_NewScopeView_38"), L("IDS_NewScopeView_39"))) continue;
    SaveWaveFile(target);
    return;
  }
}

bool CNewScopeView::CompareWaveFile(const QString& path) {
  if (path.isEmpty() || !HasCsvExtension(path)) return false;
  const ScopeResult r = ReadCompareCsv(path.toStdString(), ScopeFileTexts::FromLanguage(), RecordingInfo(),
                                       [this](int code) { return GetChannelNameByCode(m_chBits, code); }, m_plot->m_cmp,
                                       m_context.form.waveFile);
  if (!r.ok) {
    Message(QString::fromStdString(r.message), QString::fromStdString(r.caption));
    return false;
  }
  for (int k = 0; k < 4; ++k) m_plot->m_cmp[size_t(k)].m_colour = Rgb(128, 128, 128);
  m_plot->m_showCompare = 1;
  m_plot->update();
  return true;
}

void CNewScopeView::OnCompareWave() {
  if (m_plot->GetSampleCount() == 0) {
    Message(L("IDS_NewScopeView_40"), L("IDS_NewScopeView_41"));
    return;
  }
  CompareWaveFile(CFileChooser::Instance()->Open(this, L("IDS_NewScopeView_42"), SaveFolder(),
                                                 Program() + " Scope Files (*.csv);;All Files (*)"));
}

void CNewScopeView::OnCancelCompare() {
  m_plot->m_showCompare = 0;
  m_plot->update();
}

void CNewScopeView::OnScreenshot() {
  QString path = CFileChooser::Instance()->Save(this, U("波形区域截屏"), SaveFolder(), QString(), QStringLiteral("bmp"),
                                                Program() + " Shortcut (*.bmp)");
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".bmp";
  const QString error = m_plot->SaveBitmap(path);
  if (!error.isEmpty()) Message(error, QString());
}

void CNewScopeView::OnToggleReadout() {
  const int was = m_plot->m_readout;
  const int now = was ? 0 : 1;
  m_plot->m_readout = now;
  m_plot->update();
  m_rememberedReadout = now;
  const bool c = m_plot->HasControlWordChannel(), s = m_plot->HasStatusWordChannel();
  if (!c && !s) {
    m_plot->m_wordMonitor = nullptr;
  } else {
    if (was) {
      m_wordMonitor->OnControlWord(0, 0);
      m_wordMonitor->OnStatusWord(0, 0);
    } else {
      m_wordMonitor->OnControlWord(c ? 1 : 0, 0);
      m_wordMonitor->OnStatusWord(s ? 1 : 0, 0);
      m_plot->m_wordMonitor = m_wordMonitor;
    }
    m_wordMonitor->setVisible(now != 0);
  }
  UpdateCommandStates();
}

void CNewScopeView::OnZoom() {
  if (m_zoomMode) {
    OnZoomOut();
    return;
  }
  m_plot->SetZoomMode(true);
  m_plot->update();
  m_card->EnableScaleLists(false);
  m_scroll->setEnabled(false);
  m_zoomMode = 1;
  UpdateCommandStates();
}

void CNewScopeView::OnZoomOut() {
  m_plot->SetZoomMode(false);
  m_card->EnableScaleLists(true);
  m_scroll->setEnabled(m_scroll->pageStep() < m_plot->GetSampleCount());
  m_zoomMode = 0;
  UpdateCommandStates();
}

void CNewScopeView::OnAutoFit() { m_card->AutoScaleChannels(); }

void CNewScopeView::OnResonanceMode() {
  m_resonanceMode = m_resonanceMode ? 0 : 1;
  m_plot->m_resonancePick = m_resonanceMode;
  UpdateCommandStates();
}

void CNewScopeView::OnCursorPanel() {
  if (m_cursorPanel && m_cursorPanel->isVisible()) {
    m_cursorPanel->close();
    return;
  }
  if (!m_cursorPanel) {
    m_cursorPanel = new CNewScopeCursorDlg(m_plot, this);
    connect(m_cursorPanel, &CNewScopeCursorDlg::Closed, this, [this] {
      m_cursorPanelOpen = 0;
      UpdateCommandStates();
    });
  } else {
    m_cursorPanel->VerticalButton()->setChecked(true);
    m_cursorPanel->ShowTimeCursors();
  }
  m_cursorPanel->move(mapToGlobal(QPoint(330, 5)));
  m_cursorPanel->show();
  m_cursorPanelOpen = 1;
  UpdateCommandStates();
}

void CNewScopeView::OnContiPath() {
  CNewScopeContiPathDlg dialog(ConfigPath(), this);
  estopreach::Exec(dialog);
  // A folder stored with Set is used from the next stream on.
  if (!dialog.StoredFolder().isEmpty()) m_saveFolder = dialog.StoredFolder().toStdString();
}

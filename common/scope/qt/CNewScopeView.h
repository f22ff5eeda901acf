// The oscilloscope's view: plot, scroll bar, settings card, toolbar and
// panels; the sampling commands, the file commands and the time axis.
// Drive work runs on the view's queue and goes on in its completions: the
// set-up, a triggered capture's upload (a run that a stop ends at its next
// step) and the stream's start and stop. The stream's drain thread reports
// by queued calls that find no view once it has gone, and never writes to
// the drive: after a lost link, the stream's stop is posted on the view's
// queue once the link is back (or before the next start, or at closing).
// Closing the view posts the stream's stop and returns at once.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "CContinuousBuffer.h"
#include "CScopeStream.h"
#include "CScopeUpload.h"
#include "ScopeSettingsFile.h"
#include "ScopeSetup.h"
#include "ScopeWaveFile.h"
#include "ScopeWindowContext.h"

#include "CDriveWindow.h"
#include "CNewScopeCursorDlg.h"
#include "IScopeControls.h"
class COSCSettingChildDialog;
class CVScope;
class CWordBitMonitorDlg;
class QAction;
class QComboBox;
class QProgressDialog;
class QProgressBar;
class QScrollArea;
class QScrollBar;
class QToolBar;
class QDialog;
class CRepeatSingSampleDlg;
class CTriggerLocationTimeDlg;
class CNewScopeParDlg;

namespace scopecmd {
enum : int {
  kOpen = 2000, kSave = 2001, kCompare = 2002, kCursor = 2003, kReadout = 2004, kZoom = 2005, kZoomOut = 2006,
  kParams = 2007, kCancelCompare = 2008, kContiPath = 2040, kScreenshot = 32862, kPositioning = 32908,
  kAutoFit = 32843, kResonance = 32817, kReadDrive = 32912, kStart = 32915, kStop = 32916, kTimeDiv = 32917,
  kRepeat = 32825,
};
}

class CNewScopeView : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  CNewScopeView(const ScopeWindowContext& context, QWidget* parent = nullptr);
  ~CNewScopeView() override;

  // Sampling.
  void OnStartSampling();
  void OnStopSampling();
  void OnReadDriveCapture();
  // Window side.
  void LayoutPanels();
  void UpdateCommandStates();
  QAction* Action(int id) const;
  QToolBar* ToolBar() const { return m_toolBar; }
  // File commands; the path forms run without a file dialog.
  void OnOpenWave();
  void OnSaveWave();
  void OnCompareWave();
  void OnScreenshot();
  bool OpenWaveFile(const QString& path);
  bool SaveWaveFile(const QString& path);
  bool CompareWaveFile(const QString& path);
  void OnCancelCompare();
  void OnCursorPanel();
  void OnToggleReadout();
  void OnZoom();
  void OnZoomOut();
  void OnAutoFit();
  void OnResonanceMode();
  void OnContiPath();
  // The analysis windows: repeated single sampling, positioning time and
  // the resonance analysis of a picked span.
  void OnRepeatSampling();
  void OnPositioning();
  void OnResonanceRange(const std::vector<std::string>& names, const std::vector<uint32_t>& colours,
                        const std::vector<float>& samples, double samplePeriodMs);
  void MeasurePositioningTime(std::string& settlingMs, std::string& deviation);
  // The scope parameter panel on the view's scope-parameter list.
  void OnParams();
  CNewScopeParDlg* ParamPanel() const { return m_paramDlg; }
  std::vector<CDBPARAMETER> m_scopeParams;
  CRepeatSingSampleDlg* RepeatDialog() const { return m_repeatDlg; }
  CTriggerLocationTimeDlg* PositioningDialog() const { return m_positioningDlg; }
  // Replaceable for tests: runs the modal analysis windows.
  std::function<void(QDialog&)> m_runModal;
  // Time axis.
  void ShowCapture(int firstSample);
  void FillCaptureTimeDivList();
  void FillTimeDivList(int interval);
  void OnTimeDivChange(int index);
  void OnHScroll(int action);
  void SetScrollRange(int samples, int page);

  CVScope* Plot() const { return m_plot; }
  // The main program's settings card (null under another panel).
  COSCSettingChildDialog* Card() const;
  IScopeControls* Controls() const { return m_card; }
  const ScopeWindowContext& Context() const { return m_context; }
  CWordBitMonitorDlg* WordMonitor() const { return m_wordMonitor; }
  CNewScopeCursorDlg* CursorPanel() const { return m_cursorPanel; }
  QScrollBar* ScrollBar() const { return m_scroll; }
  QComboBox* TimeDivBox() const { return m_timeDiv; }
  QProgressBar* Progress() const { return m_progress; }
  const ScopeSettings& Settings() const { return m_settings; }
  bool IsStreaming() const;
  // A start (its reads and writes before the capture or stream runs) or a
  // stop is under way on the queue.
  bool IsStarting() const { return m_busy; }
  bool IsStopping() const { return m_stopping; }
  // Messages of the view and its panels, through the prompt service.
  void Message(const QString& text, const QString& caption);
  std::string LastStreamFile() const { return m_lastStreamFile; }

  int m_state = 0;  // 0 idle, 1 capture, 2 stream, 3 upload of the drive's capture
  int m_captureActive = 0;
  // The capture being uploaded was armed with a trigger (its mark is drawn).
  bool m_captureTriggered = true;
  int m_dataPresent = 0;
  int64_t m_startTime = 0;
  int m_samplesPerDiv = 100;
  int m_zoomMode = 0;
  int m_cursorPanelOpen = 0;
  int m_resonanceMode = 0;
  int m_rememberedReadout = 0;
  SetupBlock m_setup{};
  CaptureSetup m_captureSetup;
  double m_samplePeriodMs = 0.125;
  std::string m_saveFolder;

  // Message boxes go through the program's prompt service, the file
  // commands ask the program's file chooser. The autosave rollover is a
  // test's knob.
  void SetStreamRollover(int samples) { m_rollover = samples; }
  // The wave files of every autosave and stop, in order.
  std::vector<std::string> m_streamFiles;

 signals:
  void TitleChanged(const QString& title);
  void ResonanceRequested(const std::vector<std::string>& names, const std::vector<uint32_t>& colours,
                          const std::vector<float>& samples, double samplePeriodMs);
  void StateChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildToolBar();
  // The stop on the queue; then follows the view's return to idle.
  void StopSampling(std::function<void()> then);
  void StartCapture();
  void StartStream();
  void StartUpload();
  void BackToIdle();
  void SetBusy(bool busy);
  void Report(const ScopeResult& r);
  // The base frequency read on the queue and handed to the panel, then.
  void ReadBaseFrequency(std::function<void()> then);
  // The set-up collection on the queue; then gets it when it succeeded (its
  // refusal is shown otherwise). Nothing follows when a stop came meanwhile.
  void Collect(std::function<void(const CollectedSetup&)> then);
  bool WriteStreamFile(const ScopeLiveChannels& live);
  void PrepareAcquisition();
  void ResetPlotBuffers();
  // The stream's drain joined and the drive told to stop, on the queue; then
  // the record is finished (written when asked) and then runs. After a lost
  // link the stream is kept instead (its drain watching for the link) and
  // its stop is owed.
  void FinishStream(bool writeFile, std::function<void()> then = {}, bool linkLost = false);
  void OnUploadDone(const CaptureResult& result);
  void OnUploadProgress(uint64_t generation, int running);
  void OnUploadLost(uint64_t generation);
  void OnCommLost();
  // linkLost: the drive may still stream; its stop is owed (see m_owedStop).
  void EndStreamUnasked(const QString& why, bool linkLost = false);
  // The stream with this id saw the link back: its owed stop is posted.
  void OnStreamLinkBack(uint64_t id);
  // A stop still owed goes on the queue before the next start.
  void PostOwedStop();
  void OnUploadFailed(uint64_t generation, const std::string& message);
  void OnStreamFrame(const StreamFrame& frame);
  void OnPlotRButton();
  void RefreshCursorPanel();
  // A call from a worker (the stream's drain) handed to the view's thread,
  // run only while the view exists. The guard is made on the view's thread.
  static void Later(const QPointer<CNewScopeView>& view, std::function<void()> fn);
  ScopeRecordingInfo RecordingInfo() const;
  std::array<std::string, 4> ChannelNames() const;
  std::string ConfigPath() const;
  QString Program() const;
  QString SaveFolder() const;

  ScopeWindowContext m_context;
  ScopeSettings m_settings;
  std::vector<CHBit> m_chBits;
  CVScope* m_plot = nullptr;
  QScrollBar* m_scroll = nullptr;
  QProgressBar* m_progress = nullptr;
  IScopeControls* m_card = nullptr;
  // Holds the settings panel: a window narrower than the panel's controls
  // scrolls the panel instead of squeezing them.
  QScrollArea* m_cardArea = nullptr;
  CWordBitMonitorDlg* m_wordMonitor = nullptr;
  QPointer<CNewScopeCursorDlg> m_cursorPanel;
  QToolBar* m_toolBar = nullptr;
  QComboBox* m_timeDiv = nullptr;
  std::map<int, QAction*> m_actions;
  std::shared_ptr<CScopeStream> m_stream;
  // A stream ended by a lost link while the drive may still stream: its
  // drain waits for the link, and its stop goes on the queue when the link
  // is back, before the next start or at closing, whichever comes first.
  std::shared_ptr<CScopeStream> m_owedStop;
  uint64_t m_streamId = 0;     // the stream made last
  uint64_t m_owedStopId = 0;   // the id of m_owedStop
  uint64_t m_uploadGeneration = 0;  // reports of other uploads are dropped
  uint64_t m_startGeneration = 0;   // a stop cancels the start under way
  uint64_t m_openGeneration = 0;    // the wave file opened last
  bool m_busy = false;              // a start is under way
  bool m_stopping = false;          // a stop is on the queue
  std::unique_ptr<CContinuousBuffer> m_buffer;
  CaptureResult m_lastCapture;
  CaptureSetup m_streamSetup;
  CBitChannelSel m_streamDi, m_streamDo;
  int m_rollover = kChannelCapacity;
  std::string m_lastStreamFile;
  bool m_streamSaveFailed = false;
  CRepeatSingSampleDlg* m_repeatDlg = nullptr;
  CTriggerLocationTimeDlg* m_positioningDlg = nullptr;
  CNewScopeParDlg* m_paramDlg = nullptr;
};

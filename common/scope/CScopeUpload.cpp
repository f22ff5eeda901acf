#include "CScopeUpload.h"

#include "CInterfaceModbusRtu.h"
#include "CThread.h"
#include "CaptureDecoder.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"
#include "ScopeRegisters.h"

using namespace scopereg;

CScopeUpload::CScopeUpload(ScopeDrive drive, Callbacks callbacks)
    : m_drive(std::move(drive)), m_callbacks(std::move(callbacks)) {}

CScopeUpload::~CScopeUpload() { Stop(); }

bool CScopeUpload::Quit() const { return CThread::CurrentQuitRequested(); }

uint64_t CScopeUpload::Start(const CaptureSetup& setup, int scopePoints) {
  Stop();
  const uint64_t generation = ++m_generation;
  m_worker = std::make_unique<CThread>();
  m_worker->m_dwExitTimeout = 2000;
  m_worker->Start([this, setup, scopePoints, generation](CThread*) { Run(setup, scopePoints, generation); });
  return generation;
}

void CScopeUpload::Stop() {
  // The destructor raises the quit flag, which also ends the waits inside
  // drive requests, and joins the worker.
  m_worker.reset();
}

bool CScopeUpload::IsRunning() const { return m_worker && !m_worker->HasEnded(); }

int CScopeUpload::Run(const CaptureSetup& setup, int scopePoints, uint64_t generation) {
  CInterfaceModbusRtu* drive = m_drive.access;
  const bool messages = static_cast<bool>(m_failed);
  auto lost = [&] {
    if (!Quit() && m_callbacks.commLost) m_callbacks.commLost(generation);
    return 0;
  };
  // A failed access: its message where the owner takes messages.
  auto fail = [&](const std::string& text) {
    if (!messages) return lost();
    if (!Quit()) m_failed(generation, text);
    return 0;
  };
  auto withError = [&](const char* key) { return FormatLangText(GetLangString(key), {m_drive.lastError()}); };
  auto pageFailed = [&](const char* text) {
    if (!m_seriesTexts) return fail(text);
    if (messages && !Quit()) m_failed(generation, withError("IDS_NewScopeView_56"));
    return fail("Writing to 0x3107 failed!");
  };
  if (!drive) return lost();

  // 1. Wait for the capture: every 10 ms, 20 ms while the drive samples.
  for (;;) {
    if (Quit()) return 0;
    if (!m_drive.connected()) return messages ? 0 : lost();
    uint32_t state = 0;
    if (!drive->ReadRegister16(kState, state, kTries)) state = 0;
    if (state == 2) break;
    if (state == 1 && !CThread::Pause(10)) return 0;
    if (!CThread::Pause(10)) return 0;
  }
  if (Quit()) return 0;

  // 2. The pages, block by block.
  const int blocks = BlocksPerPage(scopePoints);
  const int pages = PagesOfMode(setup.mode, m_pagesByMode);
  CaptureResult result;
  result.generation = generation;
  result.setup = setup;
  result.image.reserve(static_cast<size_t>(2 * pages) * static_cast<size_t>(std::max(scopePoints, 0)));
  int running = 1;
  for (uint16_t page = 0; page < pages; ++page) {
    if (pages > 1 && !drive->WriteRegister16(kPage, page, kTries)) return pageFailed("0x3107写失败!");
    for (int k = 0; k < blocks; ++k) {
      uint8_t block[128];
      if (!drive->ReadBlock(static_cast<uint16_t>(k), block))
        return fail(m_drive.blockRead || m_seriesTexts ? withError("IDS_NewScopeView_53")
                                                       : GetLangString("IDS_NewScopeView_144"));
      result.image.insert(result.image.end(), block, block + 128);
      if (m_callbacks.progress) m_callbacks.progress(generation, running + k, pages * blocks);
      if (Quit()) return 0;
    }
    running += blocks;
  }

  // 3. Trigger registers.
  uint32_t depth = 0, position = 0, mark = 0;
  if (pages > 1 && !drive->WriteRegister16(kPage, 0, kTries)) return pageFailed("往0x3107写失败!");
  if (!drive->ReadRegister16(kDepth, depth, kTries)) return fail(withError("IDS_NewScopeView_54"));
  const char* const triggerReadText = m_seriesTexts ? "IDS_NewScopeView_54" : "IDS_NewScopeView_55";
  if (!drive->ReadRegister16(kTriggerPosition, position, kTries)) return fail(withError(triggerReadText));
  if (!drive->ReadRegister16(kNoDataMark, mark, kTries)) return fail(withError(triggerReadText));
  result.depth = static_cast<int>(depth);
  result.triggerPosition = static_cast<int>(position);
  result.noDataMark = static_cast<int>(mark);

  // 4. Decode.
  result.badCapture = DecodeCapture(setup, result.image, result.triggerPosition, result.depth, result.samples) ==
                      CaptureDecodeResult::BadCapture;
  if (Quit()) return 0;
  if (m_callbacks.done) m_callbacks.done(result);
  return result.badCapture ? 0 : 1;
}

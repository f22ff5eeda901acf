#pragma once
#include <QString>
#include <functional>

// A settings card whose parameter-bound controls are read, written and
// reset together, page by page. A read or write takes what the page shows
// on the window's thread, does its drive work on the page's command queue
// and returns at once; done then runs on the window's thread, only while
// the page exists, with the outcome: true, or false with the text to show
// (the failing control's, naming its parameter). The caller shows the one
// message. While a read or write is under way the page is busy and a
// further one is not started.
class IntetrfaceDiagramSetting {
 public:
  using PageDone = std::function<void(bool ok, const QString& error)>;

  virtual ~IntetrfaceDiagramSetting() = default;
  // Kept for the cards' common layout of operations; cards leave it empty.
  virtual void PageNotify() {}
  // Reads every control of the page and shows what was read.
  virtual void ReadPageFromDevice(PageDone done) = 0;
  // Writes every value the page shows.
  virtual void WritePageToDevice(PageDone done) = 0;
  // Shows every control's default value; no drive traffic.
  virtual void ResetPage() = 0;
  // A read or write of the page is queued or running.
  virtual bool PageBusy() const = 0;
};

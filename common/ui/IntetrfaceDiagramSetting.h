#pragma once
#include <QString>

// A settings card whose parameter-bound controls are read, written and
// reset together, page by page.
class IntetrfaceDiagramSetting {
 public:
  virtual ~IntetrfaceDiagramSetting() = default;
  // Kept for the cards' common layout of operations; cards leave it empty.
  virtual void PageNotify() {}
  // Reads every control of the page; FALSE with the failing control's text.
  virtual bool ReadPageFromDevice(QString* error) = 0;
  virtual bool WritePageToDevice(QString* error) = 0;
  // Shows every control's default value; no drive traffic.
  virtual void ResetPage() = 0;
};

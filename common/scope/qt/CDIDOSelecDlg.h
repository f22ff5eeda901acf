// Selection of the DI or DO bits recorded through a bit channel: the 16-bit
// selection with the names and curve colours of the chosen bits. The
// wave-file reader resolves a stored selection without opening a window;
// the window lists one check row per definition.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "CDriveWindow.h"
#include "ScopeTypes.h"
#include "ScopeWindowContext.h"

class CIOSelectControl;

class CBitSelecDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  ~CBitSelecDlg() override;

  // The function texts of the definitions, read from the drive: drive work,
  // for a window's queue.
  static std::vector<std::string> ReadFunctionTexts(const ScopeWindowContext& context, bool di);
  // The bitset in definition order, at once, and the names (from the texts,
  // empty where a text is missing) and colours of the selected definitions.
  void ResolveSelection(const std::vector<std::string>& texts);
  // The same with the texts read on the dialog's queue: the bitset at once,
  // names and colours when the texts are in; then runs after that.
  void ResolveSelection(std::function<void()> then = {});
  bool Resolved() const { return m_resolved; }
  void accept() override;
  // The rows at once; their function texts are filled in when read.
  void CreateRows();

  std::vector<std::string> m_names;
  std::vector<uint32_t> m_colours;
  int m_bitset = 0;
  std::vector<CIOSelectControl*> m_rows;

 protected:
  CBitSelecDlg(const ScopeWindowContext& context, bool di, int selection, QWidget* parent);

 private:
  const std::vector<IOConfigParam>& Definitions() const { return m_di ? m_context.diDefs : m_context.doDefs; }
  uint32_t Colour(size_t i) const;

  ScopeWindowContext m_context;
  bool m_di;
  int m_given;  // the selection as it was given
  bool m_resolved = false;
};

class CDISelecDlg : public CBitSelecDlg {
  Q_OBJECT
 public:
  CDISelecDlg(const ScopeWindowContext& context, int selection, QWidget* parent = nullptr)
      : CBitSelecDlg(context, true, selection, parent) {}
};

class CDOSelecDlg : public CBitSelecDlg {
  Q_OBJECT
 public:
  CDOSelecDlg(const ScopeWindowContext& context, int selection, QWidget* parent = nullptr)
      : CBitSelecDlg(context, false, selection, parent) {}
};

// DI row colours of the selection dialog (the card's table with its first
// and last entries exchanged).
extern const std::array<uint32_t, 16> kDiSelectColours;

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

#include "ScopeTypes.h"
#include "ScopeWindowContext.h"

class CThread;
class CIOSelectControl;

class CBitSelecDlg : public QDialog {
  Q_OBJECT
 public:
  ~CBitSelecDlg() override;

  // Names and colours of the selected definitions, and the bitset in
  // definition order. The function texts are read on a worker; the caller's
  // window keeps answering while a dead link lets them time out.
  void ResolveSelection();
  void accept() override;
  void CreateRows();

  std::vector<std::string> m_names;
  std::vector<uint32_t> m_colours;
  int m_bitset = 0;
  std::vector<CIOSelectControl*> m_rows;

 protected:
  CBitSelecDlg(const ScopeWindowContext& context, bool di, int selection, QWidget* parent);

 private:
  std::vector<std::string> FunctionTexts();
  const std::vector<IOConfigParam>& Definitions() const { return m_di ? m_context.diDefs : m_context.doDefs; }
  uint32_t Colour(size_t i) const;

  ScopeWindowContext m_context;
  bool m_di;
  std::unique_ptr<CThread> m_worker;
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

#pragma once
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "CVersionInfo.h"

class QComboBox;
class QPlainTextEdit;

// The release notes of History.ini (GBK text beside the program): a list of
// the versions and the notes of the one selected.
class CHisVersionDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 809;
  static constexpr int kVersionCombo = 807;
  static constexpr int kNotesEdit = 1110;

  // filePath empty: History.ini in the program folder.
  explicit CHisVersionDialog(QWidget* parent = nullptr, std::string filePath = {});
  ~CHisVersionDialog() override;

  QComboBox* VersionList() const { return m_combo; }
  QPlainTextEdit* NotesEdit() const { return m_edit; }
  const std::vector<std::unique_ptr<CVersionInfo>>& Entries() const { return m_entries; }

  bool LoadVersionHeaders(const std::string& filePath);
  static void LoadVersionNotes(const std::string& filePath, CVersionInfo& entry);
  void FillVersionList(const std::string& filePath);
  CVersionInfo* FindVersionInfo(const std::string& header) const;
  void ShowVersionInfo(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string m_strFilePath;
  std::vector<std::unique_ptr<CVersionInfo>> m_entries;
  QComboBox* m_combo = nullptr;
  QPlainTextEdit* m_edit = nullptr;
};

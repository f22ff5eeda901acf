#include "CHisVersionDialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "CSysParam.h"
#include "TextTrim.h"
#include "TranslateDialog.h"
#include "common/ini/GbkText.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool StartsWithVersion(const std::string& upper) { return upper.compare(0, 7, "VERSION") == 0; }

// The file's lines without their line ends; false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  if (!tw::ReadGbkTextFile(path, text)) return false;
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

CHisVersionDialog::CHisVersionDialog(QWidget* parent, std::string filePath)
    : QDialog(parent), m_strFilePath(std::move(filePath)) {
  setWindowTitle(QString::fromUtf8("版本信息"));
  resize(515, 370);
  m_combo = new QComboBox(this);
  SetControlId(m_combo, kVersionCombo);
  m_combo->setMaxVisibleItems(20);
  m_edit = new QPlainTextEdit(this);
  SetControlId(m_edit, kNotesEdit);
  m_edit->setReadOnly(true);
  m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_combo);
  layout->addWidget(m_edit, 1);

  if (m_strFilePath.empty()) {
    std::string folder = CSysParam::GetExePath();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    m_strFilePath = folder + "/History.ini";
  }
  if (LoadVersionHeaders(m_strFilePath)) {
    FillVersionList(m_strFilePath);
    if (m_combo->count() > 0) {
      m_combo->setCurrentIndex(0);
      ShowVersionInfo(0);
    }
  }
  connect(m_combo, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) ShowVersionInfo(index);
  });
}

CHisVersionDialog::~CHisVersionDialog() = default;

bool CHisVersionDialog::LoadVersionHeaders(const std::string& filePath) {
  if (!FileExists(filePath)) return false;
  std::vector<std::string> lines;
  if (!ReadLines(filePath, lines)) return false;
  for (const std::string& line : lines) {
    const std::string header = textutil::Trim(Upper(line));
    if (!StartsWithVersion(header)) continue;
    auto entry = std::make_unique<CVersionInfo>();
    entry->m_strHeader = header;
    m_entries.push_back(std::move(entry));
  }
  return true;
}

void CHisVersionDialog::LoadVersionNotes(const std::string& filePath, CVersionInfo& entry) {
  if (!FileExists(filePath)) return;
  std::vector<std::string> lines;
  if (!ReadLines(filePath, lines)) return;
  size_t i = 0;
  // The header as the listing keeps it, matched without regard to case.
  for (; i < lines.size(); ++i)
    if (Upper(lines[i]) == Upper(entry.m_strHeader)) break;
  for (++i; i < lines.size(); ++i) {
    if (StartsWithVersion(Upper(lines[i]))) break;
    entry.m_notes.push_back(lines[i]);
  }
}

void CHisVersionDialog::FillVersionList(const std::string& filePath) {
  for (auto& entry : m_entries) {
    LoadVersionNotes(filePath, *entry);
    m_combo->addItem(QString::fromStdString(entry->m_strHeader));
  }
}

CVersionInfo* CHisVersionDialog::FindVersionInfo(const std::string& header) const {
  for (const auto& entry : m_entries)
    if (entry->m_strHeader == header) return entry.get();
  return nullptr;
}

void CHisVersionDialog::ShowVersionInfo(int index) {
  if (index < 0 || index >= m_combo->count()) return;
  CVersionInfo* entry = FindVersionInfo(m_combo->itemText(index).toStdString());
  if (entry == nullptr) return;
  std::string text = entry->m_strHeader + "\r\n";
  for (const std::string& note : entry->m_notes) text += note + "\r\n";
  m_edit->setPlainText(QString::fromStdString(text));
}

void CHisVersionDialog::keyPressEvent(QKeyEvent* event) {
  // Neither key closes the dialog; only the close box does.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

#include "TStackedDialog.h"

#include "ColorRef.h"

TStackedDialog::TStackedDialog(QWidget* parent) : QDialog(parent, Qt::Widget) {}

TStackedDialog::~TStackedDialog() { DestroyPages(); }

bool TStackedDialog::Create(unsigned templateId, QWidget* parent) {
  setParent(parent, Qt::Widget);
  if (templateId == kEmptyTemplateId) resize(DluToPxX(269), DluToPxY(181));
  show();
  return true;
}

bool TStackedDialog::CreatePageWindow(unsigned, QDialog* page) {
  if (!page) return false;
  page->setParent(this, Qt::Widget);
  page->move(0, 0);
  page->hide();
  return true;
}

QDialog* TStackedDialog::AddPage(unsigned id, QDialog* page) {
  if (!CreatePageWindow(id, page)) {
    delete page;
    return nullptr;
  }
  OnPageAdded(id, page);
  auto* record = new TStackedPage{this, id, page};
  m_pages.push_back(record);
  if (!m_active) ActivatePage(record);
  return page;
}

bool TStackedDialog::ActivatePage(TStackedPage* record) {
  if (!record) return false;
  if (record == m_active) return true;
  if (!CanActivatePage(record->id, record->page)) return false;
  if (m_active) {
    m_active->page->setEnabled(false);
    m_active->page->hide();
    OnPageActivated(m_active->id, m_active->page, false);
  }
  record->page->setEnabled(true);
  record->page->show();
  m_active = record;
  OnPageActivated(record->id, record->page, true);
  QSize client = record->page->size();
  setGeometry(0, 0, client.width() + 2 * m_edgeWidth, client.height() + 2 * m_edgeHeight + m_captionHeight);
  update();
  return true;
}

bool TStackedDialog::ActivatePageByWnd(QWidget* page) {
  for (TStackedPage* r : m_pages)
    if (r->page == page) return ActivatePage(r);
  return false;
}

bool TStackedDialog::ActivatePageById(unsigned id) {
  for (TStackedPage* r : m_pages)
    if (r->id == id) return ActivatePage(r);
  return false;
}

void TStackedDialog::DestroyPages() {
  std::list<TStackedPage*> pages;
  pages.swap(m_pages);
  m_active = nullptr;
  for (TStackedPage* r : pages) {
    r->owner->OnPageRemoved(r->id, r->page);
    delete r->page;
    delete r;
  }
}

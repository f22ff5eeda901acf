#pragma once
#include <QDialog>
#include <list>

class TStackedDialog;

// One page of a stacked container; owned by the container.
struct TStackedPage {
  TStackedDialog* owner = nullptr;
  unsigned id = 0;  // template id the page was created from
  QDialog* page = nullptr;
};

// A child dialog holding any number of pages, exactly one of them visible
// and enabled; the container sizes itself around the visible page.
class TStackedDialog : public QDialog {
  Q_OBJECT
 public:
  // Window edge and caption metrics of the classic dialog frame.
  static constexpr int kEdgeWidth = 2;
  static constexpr int kEdgeHeight = 2;
  static constexpr int kCaptionHeight = 23;

  // The empty child template owners create the container from.
  static constexpr unsigned kEmptyTemplateId = 551;

  explicit TStackedDialog(QWidget* parent = nullptr);
  ~TStackedDialog() override;

  // Creates the container's window on parent at the template's size.
  bool Create(unsigned templateId, QWidget* parent);

  // Takes the page over; returns it, or null when its window cannot be
  // created (the page is deleted then).
  QDialog* AddPage(unsigned id, QDialog* page);
  bool ActivatePage(TStackedPage* record);
  bool ActivatePageByWnd(QWidget* page);
  bool ActivatePageById(unsigned id);

  std::list<TStackedPage*>& Pages() { return m_pages; }
  TStackedPage* ActivePage() const { return m_active; }

  // Destroys and deletes every page (in the order added), as when the
  // container's window is destroyed. Also run by the destructor.
  void DestroyPages();

 protected:
  virtual void OnPageAdded(unsigned id, QDialog* page) {}
  virtual void OnPageRemoved(unsigned id, QDialog* page) {}
  virtual bool CanActivatePage(unsigned id, QDialog* page) { return true; }
  virtual void OnPageActivated(unsigned id, QDialog* page, bool active) {}
  // Creates the page's window as a child of the container.
  virtual bool CreatePageWindow(unsigned id, QDialog* page);

  int m_edgeWidth = kEdgeWidth;
  int m_edgeHeight = kEdgeHeight;
  int m_captionHeight = kCaptionHeight;

 private:
  std::list<TStackedPage*> m_pages;
  TStackedPage* m_active = nullptr;
};

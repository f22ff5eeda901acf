#pragma once
#include <QString>
#include <memory>
#include <mutex>
#include <string>

#include "CDriveWindow.h"
#include "TCard.h"
#include "TelegramDefinitions.h"

class CSegmentListModel;
class QComboBox;
class QLabel;
class QTableView;

// The fieldbus telegram monitor ("PN报文监控"): for the telegram chosen from
// Telegram.dat, one word of the transmission and one of the receive
// direction bit by bit, each word read from its parameter about twice a
// second while the drive is connected. The reads are a watch on the card's
// command queue, for as long as the card lives: the watch reads the codes
// of the words chosen and hands the values back; only the window's thread
// touches the words.
class CTelegramMonitorChildDialog : public TCard, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6814;
  enum { IDC_TELEGRAM = 1005, IDC_RECEIVE_WORD = 1003, IDC_SEND_WORD = 1002, IDC_RECEIVE_LIST = 1001,
         IDC_SEND_LIST = 1000 };
  // path: the definitions file (the program folder's Telegram.dat when empty).
  explicit CTelegramMonitorChildDialog(const QString& path = QString(), QWidget* parent = nullptr);
  ~CTelegramMonitorChildDialog() override;

  QComboBox* Combo(int id) const;
  CSegmentListModel* SendModel() const { return m_sendModel; }
  CSegmentListModel* ReceiveModel() const { return m_receiveModel; }
  const TelegramSet& Telegrams() const { return m_set; }
  // Why the definitions file could not be used (empty when it could).
  QString LoadProblem() const;

  void OnTelegram();
  void OnSendWord();
  void OnReceiveWord();
  static constexpr int kPollRestMs = 510;

 private:
  // The words chosen, as the watch reads them: each word's record (never
  // touched off the window's thread) and its parameter code.
  struct Watched {
    std::mutex lock;
    CControlWord* send = nullptr;
    CControlWord* receive = nullptr;
    std::string sendCode, receiveCode;
  };
  void Watch(CControlWord* word, bool send);
  // One pass of the watch: both chosen words read, the values handed back
  // to self (not touched here).
  static int Poll(const std::shared_ptr<Watched>& watched, const Context& ctx, CTelegramMonitorChildDialog* self);

  TelegramSet m_set;
  CControlWord* m_send = nullptr;
  CControlWord* m_receive = nullptr;
  CSegmentListModel* m_sendModel = nullptr;
  CSegmentListModel* m_receiveModel = nullptr;
  QLabel* m_problem = nullptr;
  std::shared_ptr<Watched> m_watched = std::make_shared<Watched>();
};

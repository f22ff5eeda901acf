#pragma once
#include <QString>
#include <memory>
#include <mutex>

#include "TCard.h"
#include "TelegramDefinitions.h"

class CSegmentListModel;
class CThread;
class QComboBox;
class QTableView;

// The fieldbus telegram monitor ("PN报文监控"): for the telegram chosen from
// Telegram.dat, one word of the transmission and one of the receive
// direction bit by bit, each word read from its parameter about twice a
// second while the drive is connected.
class CTelegramMonitorChildDialog : public TCard {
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

  void OnTelegram();
  void OnSendWord();
  void OnReceiveWord();
  // One poll of both selected words (the worker's pass).
  void Poll();

 private:
  TelegramSet m_set;
  std::mutex m_sendLock, m_receiveLock;
  CControlWord* m_send = nullptr;
  CControlWord* m_receive = nullptr;
  CSegmentListModel* m_sendModel = nullptr;
  CSegmentListModel* m_receiveModel = nullptr;
  std::unique_ptr<CThread> m_worker;
};

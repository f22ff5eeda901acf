#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user and name: a lock file claims the name, and a
// local socket of the same name lets a later start ask the running copy to
// come to the front. Both sit in a folder of the user's own (the session's
// runtime folder), so another user can neither take the name first nor
// answer for the running copy; the socket accepts connections of the same
// user only, and a request can do nothing but raise the window. Without a
// session runtime folder (XDG_RUNTIME_DIR unset) the folder is one the
// user made in the temporary folder under a random name, checked for its
// owner and mode.
class CSingleInstance : public QObject {
  Q_OBJECT
 public:
  // The name a program runs under; TW_INSTANCE_NAME replaces it (tests run
  // their own copies side by side).
  static QString ProgramInstanceName(const QString& name);

  explicit CSingleInstance(QString name, QObject* parent = nullptr);
  ~CSingleInstance() override;

  // True for the first copy, which then listens for activation requests.
  // False when another copy holds the name; that copy has been asked to
  // come to the front.
  bool Claim();
  const QString& Name() const { return m_name; }

  // Asks a running copy of `name` to come to the front; false when none
  // answers.
  static bool ActivateRunning(const QString& name, int timeoutMs = 1000);

 signals:
  void activateRequested();

 private:
  QString m_name;
  std::unique_ptr<QLockFile> m_lock;
  QLocalServer* m_server = nullptr;
};

#include "CSingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
constexpr char kActivate[] = "activate\n";
}

QString CSingleInstance::ProgramInstanceName(const QString& name) {
  const QByteArray override = qgetenv("TW_INSTANCE_NAME");
  return override.isEmpty() ? name : QString::fromLocal8Bit(override);
}

CSingleInstance::CSingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

CSingleInstance::~CSingleInstance() {
  if (m_server) m_server->close();
}

QString CSingleInstance::LockPath() const {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir + "/" + m_name + ".lock";
}

bool CSingleInstance::Claim() {
  m_lock = std::make_unique<QLockFile>(LockPath());
  m_lock->setStaleLockTime(0);  // a lock is stale only when its process is gone
  if (!m_lock->tryLock(0)) {
    if (m_lock->error() == QLockFile::LockFailedError) {
      ActivateRunning(m_name);
      return false;
    }
    // The lock cannot be made at all: carry on as the first copy.
  }
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(m_name);  // a socket left by a copy that died
  m_server->listen(m_name);
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        const QByteArray line = socket->readLine(64);
        if (line == kActivate) emit activateRequested();
        socket->disconnectFromServer();
      });
    }
  });
  return true;
}

bool CSingleInstance::ActivateRunning(const QString& name, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.waitForDisconnected(timeoutMs);
  return sent;
}

#include "CSingleInstance.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
constexpr char kActivate[] = "activate\n";

// True for a folder (not a link) of the user's own that nobody else may
// enter: owner the user, mode 0700.
bool IsOwnFolder(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 07777) == 0700;
}

// The first (by name) of the user's own folders "tarnwick-<uid>.<random>"
// in the temporary folder; "" when there is none.
QString FirstOwnTempFolder(const QString& base, const QString& prefix) {
  QStringList names = QDir(base).entryList({prefix + "*"}, QDir::Dirs | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : names) {
    const QString folder = base + "/" + name;
    if (IsOwnFolder(QFile::encodeName(folder))) return folder;
  }
  return QString();
}

// A folder of the user's own that no other user can enter, or "" when
// there is none: the desktop session's runtime folder when it is one, else
// a folder in the temporary folder under a name nobody can take first
// ("tarnwick-<uid>." and random letters, made by mkdtemp with mode 0700).
// One found there is taken only when it is a folder of the user's own with
// mode 0700, not a link; every copy takes the first such folder by name,
// so copies started together meet in the same one.
QString OwnFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && runtime.startsWith('/') && IsOwnFolder(runtime)) return QFile::decodeName(runtime);
  const QString base = QDir::tempPath();
  const QString prefix = "tarnwick-" + QString::number(::getuid()) + ".";
  QString folder = FirstOwnTempFolder(base, prefix);
  if (!folder.isEmpty()) return folder;
  QByteArray made = QFile::encodeName(base + "/" + prefix + "XXXXXXXX");
  if (!::mkdtemp(made.data())) return QString();
  return FirstOwnTempFolder(base, prefix);
}

// Where the names live: per user, so another user can neither take a name
// first nor answer in place of the running copy.
QString NamePath(const QString& name, const char* suffix) {
  const QString folder = OwnFolder();
  return folder.isEmpty() ? QString() : folder + "/" + name + suffix;
}
}  // namespace

QString CSingleInstance::ProgramInstanceName(const QString& name) {
  const QByteArray override = qgetenv("TW_INSTANCE_NAME");
  return override.isEmpty() ? name : QString::fromLocal8Bit(override);
}

CSingleInstance::CSingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

CSingleInstance::~CSingleInstance() {
  if (m_server) m_server->close();
}

bool CSingleInstance::Claim() {
  const QString lockPath = NamePath(m_name, ".lock");
  const QString socketPath = NamePath(m_name, ".socket");
  // Without a folder of the user's own the name cannot be held safely:
  // carry on as the first copy, without taking activation requests.
  if (lockPath.isEmpty()) return true;
  m_lock = std::make_unique<QLockFile>(lockPath);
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
  QLocalServer::removeServer(socketPath);  // a socket left by a copy that died
  m_server->listen(socketPath);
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
  const QString socketPath = NamePath(name, ".socket");
  if (socketPath.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.waitForDisconnected(timeoutMs);
  return sent;
}

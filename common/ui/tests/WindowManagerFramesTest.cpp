// Every kind of modal box the programs show, under a real X server and a
// window manager: what the box asks of the manager (its Motif hints) and
// what the manager then offers (_NET_WM_ALLOWED_ACTIONS). Each box runs in a
// probe program on a fresh Xvfb with one manager at a time:
// - icewm follows the hints: no minimise, no maximise;
// - openbox keeps its minimise (and maximise for a box that can be resized)
//   whatever the hints say; there a box that is minimised or maximised is
//   put back at once, with the frame under it.
// Skipped where Xvfb, the managers or the X tools are not installed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

bool Have(const char* tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

// An X server with one window manager, for as long as it lives.
class Desk {
 public:
  ~Desk() {
    for (QProcess* p : {&m_wm, &m_x}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }

  // False, with the reason, when the server or the manager does not come up.
  bool Start(const QString& wm, QString* why) {
    m_x.setProgram("Xvfb");
    m_x.setArguments({"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    m_x.start();
    if (!m_x.waitForStarted(5000)) return Fail("Xvfb does not start", why);
    QByteArray number;
    if (!WaitUntil(
            [&] {
              m_x.waitForReadyRead(50);
              number += m_x.readAllStandardOutput();
              return number.contains('\n') || m_x.state() == QProcess::NotRunning;
            },
            10000) ||
        !number.contains('\n'))
      return Fail("Xvfb names no display", why);
    m_display = ":" + QString::fromLatin1(number.trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    m_wm.setProcessEnvironment(env);
    m_wm.setProgram(wm);
    m_wm.start();
    if (!m_wm.waitForStarted(5000)) return Fail(wm + " does not start", why);
    // The manager has taken the screen once it names its check window.
    if (!WaitUntil([&] { return Prop("-root", "_NET_SUPPORTING_WM_CHECK").contains("window id"); }, 15000))
      return Fail(wm + " does not take the screen", why);
    return true;
  }

  QString Display() const { return m_display; }

  // A property of a window ("-root" or a window id) as xprop prints it.
  QString Prop(const QString& window, const QString& name) const {
    QProcess p;
    QStringList args = {"-display", m_display};
    if (window == "-root") args << "-root";
    else args << "-id" << window;
    args << name;
    p.start("xprop", args);
    if (!p.waitForFinished(5000)) return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }

  bool Run(const QString& tool, const QStringList& args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    p.setProcessEnvironment(env);
    p.start(tool, args);
    return p.waitForFinished(5000) && p.exitCode() == 0;
  }

 private:
  static bool Fail(const QString& what, QString* why) {
    *why = what;
    return false;
  }
  QProcess m_x, m_wm;
  QString m_display;
};

// The probe showing one kind of box on the desk.
class Probe {
 public:
  Probe(const Desk& desk, const QString& kind) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", desk.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    m_p.setProcessEnvironment(env);
    m_p.setProcessChannelMode(QProcess::SeparateChannels);
    m_p.start(TW_MODAL_FRAMES_PROBE, {kind});
  }
  ~Probe() {
    if (m_p.state() == QProcess::NotRunning) return;
    m_p.write("quit\n");
    if (!m_p.waitForFinished(5000)) {
      m_p.kill();
      m_p.waitForFinished(3000);
    }
  }
  // Waits for a line starting with prefix; its words after the prefix.
  QStringList WaitLine(const QString& prefix, int ms) {
    QStringList words;
    WaitUntil(
        [&] {
          m_p.waitForReadyRead(50);
          m_out += QString::fromLocal8Bit(m_p.readAllStandardOutput());
          for (const QString& line : m_out.split('\n')) {
            if (!line.startsWith(prefix + " ")) continue;
            words = line.mid(prefix.size() + 1).split(' ', Qt::SkipEmptyParts);
            return true;
          }
          return m_p.state() == QProcess::NotRunning;
        },
        ms);
    return words;
  }
  QString Output() const { return m_out; }

 private:
  QProcess m_p;
  QString m_out;
};

struct MotifHints {
  bool read = false;
  unsigned flags = 0, functions = 0, decorations = 0;
};

MotifHints ReadMotif(const QString& text) {
  MotifHints h;
  const QRegularExpressionMatch m =
      QRegularExpression("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)").match(text);
  if (!m.hasMatch()) return h;
  h.read = true;
  h.flags = m.captured(1).toUInt(nullptr, 16);
  h.functions = m.captured(2).toUInt(nullptr, 16);
  h.decorations = m.captured(3).toUInt(nullptr, 16);
  return h;
}

// The Motif bits (functions: all, minimise, maximise; decorations: all,
// title, minimise, maximise).
constexpr unsigned kFuncAll = 0x01, kFuncMinimize = 0x08, kFuncMaximize = 0x10, kFuncClose = 0x20;
constexpr unsigned kDecorAll = 0x01, kDecorTitle = 0x08, kDecorMinimize = 0x20, kDecorMaximize = 0x40;

const char* const kKinds[] = {"prompt", "prompt-without-owner", "dialog", "window-dialog", "file", "input", "progress"};

class WindowManagerFrames : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xprop", GetParam()})
      if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
    QString why;
    if (!m_desk.Start(GetParam(), &why)) GTEST_SKIP() << why.toStdString();
  }

  // The allowed actions once the manager has settled on them (two equal
  // reads in a row, for a box whose size hints come after its mapping).
  QString SettledActions(const QString& window) {
    QString last, now;
    WaitUntil(
        [&] {
          now = m_desk.Prop(window, "_NET_WM_ALLOWED_ACTIONS");
          const bool settled = now.contains("_NET_WM_ACTION_CLOSE") && now == last;
          last = now;
          if (!settled) QThread::msleep(150);
          return settled;
        },
        10000);
    return now;
  }

  Desk m_desk;
};

TEST_P(WindowManagerFrames, ModalBoxesOfferNeitherMinimiseNorMaximise) {
  const bool followsHints = QString(GetParam()) == "icewm";
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    Probe probe(m_desk, kind);
    const QStringList ids = probe.WaitLine("shown", 20000);
    ASSERT_EQ(ids.size(), 2) << probe.Output().toStdString();
    const QString box = ids[0], frame = ids[1];
    // What the box asks: a title and a close button, no minimise or maximise.
    const MotifHints h = ReadMotif(m_desk.Prop(box, "_MOTIF_WM_HINTS"));
    ASSERT_TRUE(h.read);
    EXPECT_TRUE(h.flags & 0x1) << "functions given";
    EXPECT_FALSE(h.functions & (kFuncAll | kFuncMinimize | kFuncMaximize)) << std::hex << h.functions;
    EXPECT_TRUE(h.functions & kFuncClose) << std::hex << h.functions;
    EXPECT_FALSE(h.decorations & (kDecorAll | kDecorMinimize | kDecorMaximize)) << std::hex << h.decorations;
    EXPECT_TRUE(h.decorations & kDecorTitle) << std::hex << h.decorations;
    const QString actions = SettledActions(box);
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE")) << actions.toStdString();
    // The frame under it is an ordinary window: the manager offers it both.
    const QString frameActions = SettledActions(frame);
    EXPECT_TRUE(frameActions.contains("_NET_WM_ACTION_MINIMIZE")) << frameActions.toStdString();
    if (followsHints) {
      EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MINIMIZE")) << actions.toStdString();
      EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();
      continue;
    }
    // A manager that keeps its buttons: pressing them leaves the box as it
    // was shown, and the frame with it.
    const auto normal = [&](const QString& w) {
      const QString state = m_desk.Prop(w, "WM_STATE") + m_desk.Prop(w, "_NET_WM_STATE");
      return state.contains("window state: Normal") && !state.contains("_NET_WM_STATE_HIDDEN") &&
             !state.contains("MAXIMIZED");
    };
    ASSERT_TRUE(WaitUntil([&] { return normal(box); }, 5000));
    if (actions.contains("_NET_WM_ACTION_MINIMIZE") && Have("xdotool")) {
      ASSERT_TRUE(m_desk.Run("xdotool", {"windowminimize", box}));
      EXPECT_FALSE(probe.WaitLine("minimised", 5000).isEmpty()) << "the box was not minimised";
      EXPECT_TRUE(WaitUntil([&] { return normal(box) && normal(frame); }, 5000))
          << (m_desk.Prop(box, "WM_STATE") + m_desk.Prop(frame, "WM_STATE")).toStdString();
    }
    if (actions.contains("_NET_WM_ACTION_MAXIMIZE") && Have("wmctrl")) {
      ASSERT_TRUE(m_desk.Run("wmctrl", {"-i", "-r", box, "-b", "add,maximized_vert,maximized_horz"}));
      EXPECT_FALSE(probe.WaitLine("maximised", 5000).isEmpty()) << "the box was not maximised";
      EXPECT_TRUE(WaitUntil([&] { return normal(box); }, 5000)) << m_desk.Prop(box, "_NET_WM_STATE").toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowManagerFrames, testing::Values("icewm", "openbox"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

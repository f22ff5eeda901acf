#include "TraceTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFont>

#include <cstdlib>

namespace {

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "trace_test";
        static char* argv[] = {name, nullptr};
        if (qgetenv("QT_QPA_PLATFORM").isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qgetenv("QT_FONT_DPI").isEmpty())
            qputenv("QT_FONT_DPI", "96");
        app = new QApplication(argc, argv);
        // The window maps its font names to the installed CJK font itself.
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
    }
    QApplication* app = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool MessageRecorder::event(QEvent* e)
{
    if (e->type() == TraceMessageEvent::EventType()) {
        messages.push_back(static_cast<TraceMessageEvent*>(e)->message());
        return true;
    }
    return QObject::event(e);
}

int MessageRecorder::count(int message) const
{
    int n = 0;
    for (int m : messages)
        n += m == message ? 1 : 0;
    return n;
}

void TraceWindowTest::MakeWindow(int w, int h)
{
    parent = std::make_unique<QWidget>();
    parent->resize(w + 40, h + 60);
    api = std::make_unique<CFenwyTraceAPI>();
    ASSERT_EQ(api->CreateWaveWnd(0, QString(), QString(), kTraceWndChild | kTraceWndVisible,
                                 TraceRect{0, 0, w, h + CGraphWnd::kScrollBarHeight}, parent.get(), 0xFFFD),
              1);
    wnd = api->Window();
    parent->show();
    Flush();
}

ICurveBase* TraceWindowTest::AddCurve(const QString& name, const std::vector<float>& data)
{
    QString n = name;
    ICurveBase* c = api->CreateNewCurve(n, 0);
    for (float v : data)
        c->AddValue(v);
    if (api->GetCurDataLen() != int(data.size()))
        api->SetCurDataLen(int(data.size()));
    return c;
}

QImage TraceWindowTest::Paint()
{
    wnd->grab();
    return wnd->GetFrameImage();
}

void TraceWindowTest::Flush()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TraceWindowTest::SaveOnFailure(const QImage& image, const char* name)
{
    if (!::testing::Test::HasFailure())
        return;
    QString dir = qEnvironmentVariable("TW_BINARY_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    image.save(dir + QStringLiteral("/trace_%1.png").arg(QString::fromLatin1(name)));
}

void TraceWindowTest::SaveArtifact(const QImage& image, const char* name)
{
    const QString dir = qEnvironmentVariable("TW_BINARY_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir + QStringLiteral("/artifacts"));
    image.save(dir + QStringLiteral("/artifacts/%1.png").arg(QString::fromLatin1(name)));
}

void TraceWindowTest::TearDown()
{
    api.reset();
    parent.reset();
    Flush();
}

bool IsColor(const QImage& image, int x, int y, int r, int g, int b)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return false;
    const QRgb c = image.pixel(x, y);
    return qRed(c) == r && qGreen(c) == g && qBlue(c) == b;
}

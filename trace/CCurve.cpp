#include "CCurve.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <new>

namespace {
std::size_t PageRounded(std::size_t bytes)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t p = page > 0 ? std::size_t(page) : 4096;
    return (bytes + p - 1) / p * p;
}
}  // namespace

// A window of a thousand short curves holds only the pages its samples and
// points were written to, not every curve's full store: the store is mapped
// directly, so its untouched pages are never cleared or made resident.
CCurve::CCurve()
{
    static std::atomic<std::uint64_t> serials{0};
    m_serial = ++serials;
    const std::size_t samples = PageRounded(kTraceMaxSamples * sizeof(float));
    m_storeBytes = samples + PageRounded(kTraceMaxSamples * sizeof(CurvePoint));
    m_store = ::mmap(nullptr, m_storeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_store == MAP_FAILED) {
        m_store = nullptr;
        throw std::bad_alloc();
    }
    m_samples = static_cast<float*>(m_store);
    m_points = reinterpret_cast<CurvePoint*>(static_cast<char*>(m_store) + samples);
}

CCurve::~CCurve()
{
    if (m_store != nullptr)
        ::munmap(m_store, m_storeBytes);
}

void CCurve::SetShow(int show)
{
    m_show = show;
    if (m_link == nullptr)
        return;
    // Hiding always reaches the compare curve; showing only while the link is active.
    if (m_linkActive != 0 || show == 0)
        m_link->SetShow(show);
}

void CCurve::SetStyle(int style)
{
    m_style = style;
    if (m_link != nullptr)
        m_link->SetStyle(style);
}

int CCurve::SetName(QString& name)
{
    m_name = name;
    if (m_link != nullptr)
        m_link->SetName(name);
    return 1;
}

int CCurve::SetLabel(QString& label)
{
    m_label = label;
    if (m_link != nullptr)
        m_link->SetLabel(label);
    return 1;
}

void CCurve::SetOrgYRange(float max, float min)
{
    m_orgRange = {max, min};
    if (m_link != nullptr)
        m_link->SetOrgYRange(max, min);
}

void CCurve::SetYRange(float max, float min)
{
    m_range = {max, min};
    if (m_link != nullptr)
        m_link->SetYRange(max, min);
}

float CCurve::GetPointDistance(const QPoint* a, const QPoint* b)
{
    return curvepoints::Distance(a->x(), a->y(), b->x(), b->y());
}

void CCurve::AddValue(float value)
{
    if (m_writeIndex >= kTraceMaxSamples)
        m_writeIndex = 0;
    m_samples[m_writeIndex++] = value;
    ++m_dataVersion;
}

void CCurve::SetLinkActive(int active)
{
    if (m_link == nullptr)
        return;
    if (active != 0) {
        m_linkActive = 1;
        m_link->SetShow(m_show != 0 ? 1 : 0);
    } else {
        m_linkActive = 0;
        m_link->SetShow(0);
    }
}

void CCurve::InvalidatePoints(int first, int last)
{
    curvepoints::Invalidate(m_points, kTraceMaxSamples, first, last);
}

void CCurve::ClearData()
{
    // Dropped pages of a private anonymous mapping read back as zeros.
    if (::madvise(m_store, m_storeBytes, MADV_DONTNEED) != 0) {
        for (int i = 0; i < kTraceMaxSamples; ++i) {
            m_samples[i] = 0.0f;
            m_points[i] = CurvePoint{};
        }
    }
    m_writeIndex = 0;
    ++m_dataVersion;
}

bool CCurve::HitTest(int first, int last, const QPoint* pt)
{
    if (pt == nullptr)
        return false;
    return curvepoints::Hit(m_points, kTraceMaxSamples, first, last, pt->x(), pt->y(), [&](int i) {
        const QPoint p(m_points[i].x, m_points[i].y);
        return GetPointDistance(pt, &p);
    });
}

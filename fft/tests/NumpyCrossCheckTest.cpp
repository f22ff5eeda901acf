// The library's spectra and Bode curves against numpy's FFT of the same
// windowed signals.

#include "Signals.h"
#include "orvane.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Job {
    std::string kind; // "spectrum" or "bode"
    std::string name;
    int window;
    int n;
    double fs;
    std::vector<double> x;
};

// Response of a lightly damped second-order resonance (bilinear transform
// of wn^2 / (s^2 + 2 z wn s + wn^2)) to the excitation x.
std::vector<double> SecondOrderResponse(const std::vector<double>& x, double fs, double fn, double z)
{
    const double wn = 2 * sig::kPi * fn, c = 2 * fs;
    const double a0 = c * c + 2 * z * wn * c + wn * wn;
    const double b0 = wn * wn / a0, b1 = 2 * b0, b2 = b0;
    const double a1 = (2 * wn * wn - 2 * c * c) / a0, a2 = (c * c - 2 * z * wn * c + wn * wn) / a0;
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

std::vector<double> Parse(const std::string& line)
{
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    std::vector<double> v;
    std::string tok;
    while (in >> tok)
        v.push_back(tok == "inf" ? INFINITY : tok == "-inf" ? -INFINITY : std::strtod(tok.c_str(), nullptr));
    return v;
}

} // namespace

TEST(NumpyCrossCheck, SpectraAndBodeCurves)
{
    std::vector<Job> jobs;
    for (int n : {256, 1024, 4096}) {
        for (int window : {1, 2, 3, 4}) {
            for (auto& c : sig::Cases(n))
                jobs.push_back({"spectrum", c.name, window, n, 8000, c.x});
        }
    }
    // A noise-driven second-order resonance at 350 Hz and at 1500 Hz, and a
    // multisine through the same system.
    for (int window : {1, 2, 3, 4}) {
        for (double fn : {350.0, 1500.0}) {
            const auto ref = sig::Noise(4096, 100 + static_cast<unsigned>(fn));
            auto data = SecondOrderResponse(ref, 8000, fn, 0.08);
            data.insert(data.end(), ref.begin(), ref.end());
            jobs.push_back({"bode", "resonance " + std::to_string(fn), window, 8192, 8000, data});
        }
        // Every third bin excited, a noise floor under the rest.
        std::vector<double> ms = sig::Noise(4096, 200, 0.05);
        for (int k = 1; k < 2048; k += 3)
            ms = sig::Add(ms, sig::Cosine(4096, k, 1.0, 0.5 * k * k));
        auto data = SecondOrderResponse(ms, 8000, 700, 0.2);
        data.insert(data.end(), ms.begin(), ms.end());
        jobs.push_back({"bode", "multisine", window, 8192, 8000, data});
    }

    char tmpl[] = "/tmp/fft_numpy_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    {
        std::ofstream in(dir / "in.txt");
        in.imbue(std::locale::classic());
        in.precision(17);
        for (const Job& j : jobs) {
            in << j.kind << ' ' << j.window << ' ' << j.n << ' ' << j.fs << '\n';
            for (double v : j.x)
                in << v << ' ';
            in << '\n';
        }
    }
    const std::string cmd = std::string("/usr/bin/python3 '") + TW_NUMPY_REFERENCE + "' '" +
                            (dir / "in.txt").string() + "' '" + (dir / "out.txt").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (python3-numpy installed?)";
    std::ifstream out(dir / "out.txt");
    std::string line;

    for (const Job& j : jobs) {
        orvane::setSampleWindow(j.window);
        SCOPED_TRACE(j.kind + " " + j.name + " window " + std::to_string(j.window) + " n " + std::to_string(j.n));
        if (j.kind == "spectrum") {
            ASSERT_TRUE(std::getline(out, line));
            const auto ref = Parse(line);
            std::vector<double> f(j.n), amp(j.n);
            int count = 0;
            ASSERT_EQ(orvane::getSpectrumGraph(j.x.data(), j.n, j.fs, f.data(), amp.data(), count), 0);
            ASSERT_EQ(ref.size(), static_cast<size_t>(count));
            const double tol = 1e-12 * sig::SumAbs(j.x) * 2.0 / j.n + 1e-13;
            for (int i = 0; i < count; ++i)
                ASSERT_NEAR(amp[i], ref[i], tol) << i;
        } else {
            ASSERT_TRUE(std::getline(out, line));
            const auto refGain = Parse(line);
            ASSERT_TRUE(std::getline(out, line));
            const auto refPhase = Parse(line);
            std::vector<double> f(2048), gain(2048), phase(2048);
            int count = 0;
            orvane::setSpeedAmplitude(1.0);
            ASSERT_EQ(orvane::getNewBodeGraph(j.x.data(), j.n, j.fs, f.data(), gain.data(), phase.data(), count), 0);
            ASSERT_EQ(count, 2048);
            ASSERT_EQ(refGain.size(), 2048u);
            ASSERT_EQ(refPhase.size(), 2048u);
            // Rounding of a transform is about 1e-13 of the signal's sum;
            // relative to a bin's magnitude that bounds its gain and phase.
            const std::vector<double> resp(j.x.begin(), j.x.begin() + 4096), ref(j.x.begin() + 4096, j.x.end());
            const auto X1 = sig::Reference(resp.data(), 4096, j.window);
            const auto X2 = sig::Reference(ref.data(), 4096, j.window);
            const double e1 = 1e-13 * sig::SumAbs(resp), e2 = 1e-13 * sig::SumAbs(ref);
            for (int i = 0; i < count; ++i) {
                const double rel = e1 / std::abs(X1[i + 1]) + e2 / std::abs(X2[i + 1]);
                ASSERT_NEAR(gain[i], refGain[i], 8.7 * rel + 1e-9) << i;
                // Same wrap rule on both sides; allow a wrap where the
                // difference sits right at the 90 degree boundary.
                const double d = std::fabs(phase[i] - refPhase[i]);
                const double tol = 57.3 * rel + 1e-9;
                ASSERT_TRUE(d < tol || std::fabs(d - 360.0) < tol)
                    << i << ": " << phase[i] << " vs " << refPhase[i] << " tol " << tol;
            }
        }
    }
    orvane::setSampleWindow(1);
    fs::remove_all(dir);
}

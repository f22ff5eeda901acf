#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "BootDriveSim.h"
#include "CComPortTable.h"
#include "LoaderTestSupport.h"
#include "ProgramFolder.h"

// A simulated drive on a pty, reachable as COM7; the traffic log and the
// catalogue live in the test's own folder.
class BootSimFixture : public ::testing::Test {
public:
    static bool WaitFor(const std::function<bool()>& done, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

protected:
    static constexpr int kPort = 7;

    // Runs before the members of derived fixtures (their ports open the log).
    BootSimFixture() { SetProgramFolder(dir.Path()); }

    void SetUp() override
    {
        CComPortTable::ClearAliases();
        CComPortTable::SetAlias(kPort, dir.File("ttyBoot"));
        sim = std::make_unique<bootsim::BootDriveSim>(dir.File("ttyBoot"));
    }
    void TearDown() override { sim->Stop(); }

    void StartSim(const std::function<void(bootsim::BootSimKnobs&)>& knobs = {})
    {
        if (knobs)
            sim->Configure(knobs);
        ASSERT_TRUE(sim->Start());
    }

    TempDir dir;
    std::unique_ptr<bootsim::BootDriveSim> sim;
};

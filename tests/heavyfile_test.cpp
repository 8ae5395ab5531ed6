#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "extractors/source/heavyfile.h"

namespace {

using namespace std::chrono_literals;

// Starts a thread that takes the permit for a heavy file and reports when it has it.
std::thread heavyFile(std::atomic<bool>& got, std::atomic<bool>& done) {
    return std::thread([&] {
        HeavyFilePermit permit;
        permit.holding(heavyFileBytes + 1);
        got = true;
        while (!done) std::this_thread::sleep_for(1ms);
    });
}

}  // namespace

TEST(HeavyFilePermit, OneHeavyFileAtATimeWhileLightFilesGoOn) {
    std::atomic<bool> firstGot{false}, firstDone{false}, secondGot{false}, secondDone{false};
    std::thread first = heavyFile(firstGot, firstDone);
    while (!firstGot) std::this_thread::sleep_for(1ms);

    {
        // Light text never waits, also when it is held again and again.
        HeavyFilePermit light;
        light.holding(0);
        light.holding(heavyFileBytes);
    }

    std::thread second = heavyFile(secondGot, secondDone);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondGot) << "two heavy files were held at once";
    firstDone = true;
    first.join();
    while (!secondGot) std::this_thread::sleep_for(1ms);
    secondDone = true;
    second.join();

    // A file that holds more and more keeps the one permit it took.
    HeavyFilePermit growing;
    growing.holding(heavyFileBytes + 1);
    growing.holding(2 * heavyFileBytes);
}

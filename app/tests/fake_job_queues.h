// Background jobs and main-thread posts for the viewers' tests: nothing runs until a test runs it,
// so every interleaving of loads, switches and late answers can be set up by hand.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include <gtest/gtest.h>

namespace vorel_test {

struct FakeJobQueues {
  std::deque<std::function<void()>> background, main;
  double now = 0;  // the services' clock

  std::function<void(std::function<void()>)> backgroundQueue() {
    return [this](std::function<void()> job) { background.push_back(std::move(job)); };
  }
  std::function<void(std::function<void()>)> mainQueue() {
    return [this](std::function<void()> job) { main.push_back(std::move(job)); };
  }
  std::function<double()> clock() {
    return [this] { return now; };
  }

  // Jobs are taken off their queue before they run: a job may queue more.
  void runBackground(size_t index) {
    std::function<void()> job = std::move(background[index]);
    background.erase(background.begin() + static_cast<std::ptrdiff_t>(index));
    job();
  }
  void drainMain() {
    while (!main.empty()) {
      std::function<void()> job = std::move(main.front());
      main.pop_front();
      job();
    }
  }
  // The oldest background job, then every main-thread end waiting.
  void finishOne() {
    ASSERT_FALSE(background.empty());
    runBackground(0);
    drainMain();
  }
  void finishAll() {
    drainMain();
    while (!background.empty()) finishOne();
  }
};

}  // namespace vorel_test

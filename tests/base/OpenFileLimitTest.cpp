#include <gtest/gtest.h>

#include <optional>

#include "base/OpenFileLimit.h"
#include "base/posix/SystemCalls.h"

namespace calvenor {
namespace {

// What the injected limit calls answer and what they were asked to set; plain functions cannot
// capture, so the state is shared.
struct LimitState {
  bool get_fails = false;
  rlimit limit{};
  std::optional<rlim_t> set_to;
} state;

int GetLimit(rlimit* limit) {
  if (state.get_fails) return -1;
  *limit = state.limit;
  return 0;
}

int SetLimit(const rlimit* limit) {
  state.set_to = limit->rlim_cur;
  return 0;
}

// Puts the limit calls above in place of the operating system's while it lives.
class InjectedLimits {
 public:
  InjectedLimits(bool get_fails, rlim_t soft, rlim_t hard) : scope_(Calls()) {
    state = LimitState{get_fails, rlimit{soft, hard}, std::nullopt};
  }

 private:
  static const SystemCalls& Calls() {
    static const SystemCalls calls = [] {
      SystemCalls table = NativeSystemCalls();
      table.get_open_file_limit = GetLimit;
      table.set_open_file_limit = SetLimit;
      return table;
    }();
    return calls;
  }
  ScopedSystemCalls scope_;
};

TEST(OpenFileLimit, RaisesTheSoftLimitToTheHardOneOnlyWhenItCan) {
  struct Case {
    const char* name;
    bool get_fails;
    rlim_t soft, hard;
    std::optional<rlim_t> set_to;
  };
  const Case cases[] = {
      {"below the hard limit", false, 1024, 4096, 4096},
      {"already at the hard limit", false, 4096, 4096, std::nullopt},
      {"unlimited", false, RLIM_INFINITY, RLIM_INFINITY, std::nullopt},
      {"limit unreadable", true, 1024, 4096, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InjectedLimits limits(c.get_fails, c.soft, c.hard);
    RaiseOpenFileLimit();
    EXPECT_EQ(state.set_to, c.set_to);
  }
}

TEST(OpenFileLimit, TellsTheSoftLimitWhenThereIsOne) {
  struct Case {
    const char* name;
    bool get_fails;
    rlim_t soft;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"a limit", false, 1024, 1024},
      {"unlimited", false, RLIM_INFINITY, std::nullopt},
      {"limit unreadable", true, 1024, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InjectedLimits limits(c.get_fails, c.soft, RLIM_INFINITY);
    EXPECT_EQ(OpenFileLimit(), c.expected);
  }
}

TEST(OpenFileLimit, CountsTheDescriptorsThisProcessHolds) {
  // At least the one listing them.
  EXPECT_GE(OpenDescriptors(), 1u);
}

}  // namespace
}  // namespace calvenor

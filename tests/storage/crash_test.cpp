#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/storage/key_value_store.h"
#include "temp_folder.h"
#include "writer/writer_state.h"

using engine::KeyValueStore;

namespace {

constexpr const char* kName = "crash.test";

// Starts the writer and returns its pid once it has opened the store, or -1.
pid_t startWriter(const std::string& folder) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const std::string fdText = std::to_string(fds[1]);
  const char* argv[] = {TOVU_KV_WRITER, folder.c_str(), kName, fdText.c_str(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  char c = 0;
  pollfd p{fds[0], POLLIN, 0};
  const bool ready = pid > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1;
  ::close(fds[0]);
  if (!ready && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return ready ? pid : -1;
}

}  // namespace

// Kills a writer at random moments and checks that every store it leaves behind reads back
// as one complete state, and never an older one than the last state seen.
TEST(StoreCrashSafety, KilledWriterAlwaysLeavesACompleteState) {
  TempFolder dir;
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, 4000);
  constexpr int kRounds = 150;
  int32_t last = 0;
  int advanced = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t pid = startWriter(dir.path());
    ASSERT_GT(pid, 0) << "writer did not start (round " << round << ")";
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;

    engine::LogCapture cap;
    auto store = KeyValueStore::open(dir.path(), kName);
    ASSERT_TRUE(cap.lines().empty()) << "round " << round << ": " << cap.lines()[0];
    const engine::Value* counter = store->get("counter");
    if (!counter) {
      ASSERT_EQ(last, 0) << "round " << round << ": the store lost every value";
      ASSERT_EQ(store->size(), 0u);
      continue;
    }
    const int32_t n = counter->integer();
    ASSERT_EQ(store->size(), 3u) << "round " << round;
    ASSERT_EQ(store->get("payload")->string(), writer_state::payload(n)) << "round " << round << ", counter " << n;
    ASSERT_EQ(store->get("list")->numberList(), writer_state::list(n)) << "round " << round << ", counter " << n;
    ASSERT_GE(n, last - 1) << "round " << round << " went back from " << last;
    if (n > last) ++advanced;
    last = std::max(last, n);
  }
  // Otherwise the kills all landed before the first write and nothing was tested.
  // A slow disk makes fewer kills land after a write; a handful is enough.
  EXPECT_GE(advanced, 10) << "only " << advanced << " rounds got a write done, last " << last;
  const std::string file = std::string(kName) + ".kv";
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{file, file + ".bak"}));
}

// Runs the built `tovu` program as a player's shell would: arguments, environment changes,
// a working folder; collects its exit code and output, and kills it after a time limit.
//   auto r = shell_test::runTovu({"--size", "abc"});
//   EXPECT_EQ(r.code, 2);
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace shell_test {

// Environment changes: a value sets the variable, none removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct Result {
  int code = -1;          // exit code; -1 when killed
  bool timedOut = false;  // still running at the limit, then killed
  std::string out, err;
  // Non-empty lines of stderr.
  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
    return lines;
  }
};

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder, removed with its contents at the end of its scope.
class Folder {
 public:
  Folder() {
    std::string tmpl = testing::TempDir() + "tovu-shell-XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// A started program; output goes to files in its own folder.
class Process {
 public:
  Process(std::vector<std::string> argv, const EnvChanges& env = {}, const std::string& cwd = {}) {
    std::vector<std::string> envStrings;
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      size_t eq = kv.find('=');
      if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Under the sanitizers: real leaks still fail, but no list of suppressed ones is printed
    // into the output the tests read.
    vars.emplace("LSAN_OPTIONS", "print_suppressions=0");
    for (const auto& [k, v] : env) {
      if (v) vars[k] = *v;
      else vars.erase(k);
    }
    for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    outPath_ = output_ / "out";
    errPath_ = output_ / "err";
    pid_ = fork();
    if (pid_ == 0) {
      int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      setpgid(0, 0);  // its own group: a kill reaches what it started (xvfb-run's server)
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
  }
  ~Process() {
    if (pid_ > 0 && !done_) kill(-9);
  }

  // Waits up to `seconds`; kills it when it is still running then.
  Result wait(double seconds) {
    Result r;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done_) {
      pid_t got = waitpid(pid_, &status_, WNOHANG);
      if (got == pid_) {
        done_ = true;
        break;
      }
      if (std::chrono::steady_clock::now() > until) {
        r.timedOut = true;
        kill(SIGKILL);
        waitpid(pid_, &status_, 0);
        done_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.code = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    r.out = readAll(outPath_);
    r.err = readAll(errPath_);
    return r;
  }
  // Signals the whole process group.
  void kill(int sig) {
    if (pid_ > 0) ::kill(-pid_, sig);
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (done_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return !done_;
  }
  std::string err() const { return readAll(errPath_); }

 private:
  Folder output_;
  std::string outPath_, errPath_;
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = 0;
};

inline std::vector<std::string> tovuCommand(std::vector<std::string> args) {
  args.insert(args.begin(), TOVU_EXE);
  return args;
}

inline Result runTovu(std::vector<std::string> args, const EnvChanges& env = {}, double seconds = 60,
                      const std::string& cwd = {}) {
  return Process(tovuCommand(std::move(args)), env, cwd).wait(seconds);
}

// Polls `cond` every 20 ms for up to `seconds`.
template <class F>
bool waitUntil(F cond, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

}  // namespace shell_test

// Shared main of every test executable: sets the environment the tests need (no sound card,
// no display) before anything starts, then runs GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

extern "C" const char* tovu_test_env();  // "NAME=value;NAME=value", generated per test target

#if defined(TOVU_SANITIZE)
// Sanitizer settings live in the binaries, so a test run directly behaves like one under ctest.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
extern "C" const char* __lsan_default_suppressions() {
  // Leaks inside system libraries we do not own (GL drivers, SDL's back ends, fontconfig).
  return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:libgallium\nleak:swrast_dri\nleak:libLLVM\n"
         "leak:libSDL2\nleak:libdbus\nleak:libfontconfig\nleak:libasound\nleak:libglapi\n";
}
// Keep dynamically loaded drivers mapped, so leak reports inside them name their library
// (and match the suppressions above) instead of an unknown module.
extern "C" int dlclose(void*) { return 0; }
#endif

int main(int argc, char** argv) {
  std::string env = tovu_test_env();
  size_t start = 0;
  while (start < env.size()) {
    size_t end = env.find(';', start);
    if (end == std::string::npos) end = env.size();
    std::string pair = env.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string::npos) setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 0);
    start = end + 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

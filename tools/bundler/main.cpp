// bundler command line; see docs/bundler.md.
#include "tools/bundler/cli.h"

#if defined(TOVU_SANITIZE)
// The preview's text goes through fontconfig, which keeps its caches until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif

int main(int argc, char** argv) { return bundler::runCli(argc, argv); }

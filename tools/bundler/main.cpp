// bundler command line; see docs/bundler.md.
#include "tools/bundler/cli.h"

int main(int argc, char** argv) { return bundler::runCli(argc, argv); }

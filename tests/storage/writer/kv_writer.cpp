// Crash-test writer: kv_writer <folder> <name> <ready-fd>
// Opens the store, reports on <ready-fd> that it is about to write, then rewrites the store
// with counter+1, +2, ... and the matching payload until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/storage/key_value_store.h"
#include "writer_state.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kv_writer <folder> <name> <ready-fd>\n");
    return 2;
  }
  auto store = engine::KeyValueStore::open(argv[1], argv[2]);
  int32_t n = 0;
  if (const engine::Value* v = store->get("counter")) n = v->integer();
  const int ready = std::atoi(argv[3]);
  if (::write(ready, "r", 1) != 1) return 3;
  ::close(ready);
  for (;;) {
    ++n;
    store->set("counter", n);
    store->set("payload", writer_state::payload(n));
    store->set("list", writer_state::list(n));
    if (!store->flush()) return 4;
  }
}

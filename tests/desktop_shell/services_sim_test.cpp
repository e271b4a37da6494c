// `tovu --services sim` started from any folder: it reads its data from the asset folder and
// keeps its saved state apart, so gold bought in the simulation never reaches the real save.
#include <filesystem>

#include "engine/storage/key_value_store.h"
#include "run_tovu.h"

namespace {

using shell_test::Folder;

constexpr const char* kSaveId = "com.quillmere.tovu13.0";

TEST(ServicesSim, KeepsItsOwnSavedStateAndFindsItsDataFromAnyFolder) {
  Folder store, elsewhere;
  std::string real = store / (std::string(kSaveId) + ".kv");
  {
    auto s = engine::KeyValueStore::open(store.path(), kSaveId);
    s->set("fristOpen", true);
    s->setAndFlush("gold", int32_t{7});
  }
  std::string before = shell_test::readAll(real);
  auto r = shell_test::runTovu({"--headless", "--services", "sim", "--frames", "150", "--store", store.path()},
                               {{"TOVU_SERVICES_SIM", std::nullopt}}, 120, elsewhere.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("services sim: cannot read"), std::string::npos) << r.err;
  EXPECT_EQ(shell_test::readAll(real), before) << "the simulation wrote into the real save";
  auto sim = engine::KeyValueStore::open(store / "services-sim", kSaveId);
  ASSERT_TRUE(sim->get("gold")) << "the simulated game saved nothing of its own";
  EXPECT_EQ(sim->get("gold")->integer(), 100);  // its own first launch
}

}  // namespace

// The program hands the hub the integrator it starts with (its real modules, the run's servers);
// without a maker the hub makes its own, and a maker taken back is not used again.
#include <gtest/gtest.h>

#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

namespace {

class IntegratorMaker : public HubTestBase {
 protected:
  void TearDown() override {
    TessaraGlobalHandler::setIntegratorMaker({});
    HubTestBase::TearDown();
  }
};

TEST_F(IntegratorMaker, TheNextHubStartsWithTheIntegratorGivenAndItsHandlersShareIt) {
  std::shared_ptr<TessaraServiceIntegrator> given;
  int made = 0;
  TessaraGlobalHandler::setIntegratorMaker([&] {
    ++made;
    given = TessaraServiceIntegrator::initService();
    return given;
  });
  startHub(false);
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(given);
  EXPECT_EQ(hub->tsi(), given);
  EXPECT_EQ(hub->tessaraAccountHandler()->tsi(), given);

  TessaraGlobalHandler::setIntegratorMaker({});
  startHub(true);
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(hub->tsi());
  EXPECT_NE(hub->tsi(), given);
}

}  // namespace

#include <gtest/gtest.h>

#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/DevicePages.h"

TEST(DeviceListViewCellTest, LoadsFromItsLayout) {
  registerDeviceLayouts();
  auto cell = DeviceListViewCell::loadFromLayout("DeviceListViewCell");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "CustomTableCell");
  EXPECT_FALSE(cell->shouldSendGA);
}

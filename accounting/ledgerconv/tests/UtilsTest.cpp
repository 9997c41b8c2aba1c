// The converter's value routines.
#include "accounting/ledgerconv/rules/Utils.h"

#include <gtest/gtest.h>

using namespace kh::ledgerconv;

TEST(LedgerconvUtils, Placeholder) { EXPECT_EQ(GDIDoubleToDatev("119.00"), "+11900"); }

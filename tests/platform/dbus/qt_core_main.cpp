// main() of the D-Bus test executable: the QCoreApplication the Qt D-Bus clients need lives for the
// whole run, around every test.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// main() of widget test executables: the QApplication lives for the whole run, around every test
// (QT_QPA_PLATFORM=offscreen in the test scripts).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

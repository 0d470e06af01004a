// The accessible-name walker itself: two shown controls with one name are reported, a hidden one
// or a different name is not.
#include "accessible_names.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

namespace zarvo {
namespace {

TEST(AccessibleNames, TwoShownControlsWithOneNameAreReported) {
  struct Case {
    const char* ikkinchi;
    bool korinadi;
    const char* kutilgan;
  };
  const Case cases[] = {
      {"Tarjima", true, "QPushButton «Tarjima»: also the name of QPushButton «Tarjima»\n"},
      {"Tarjima", false, ""},
      {"Matnni tarjima qilish", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ikkinchi);
    QWidget oyna;
    auto* l = new QVBoxLayout(&oyna);
    l->addWidget(new QPushButton("Tarjima"));
    auto* ikkinchi = new QPushButton(c.ikkinchi);
    l->addWidget(ikkinchi);
    ikkinchi->setVisible(c.korinadi);
    oyna.show();
    EXPECT_EQ(test::unnamedControls(&oyna), c.kutilgan);
  }
}

}  // namespace
}  // namespace zarvo

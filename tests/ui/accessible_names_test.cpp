// The accessible-name walker itself: two shown controls with one name are reported, a hidden one
// or a different name is not; an editable combo box's editor without a name of its own is reported.
#include "accessible_names.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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

// A combo box is read by its label; the editor of an editable one, where the keyboard rests, needs
// its own name, which is no second control's.
TEST(AccessibleNames, AnEditableComboBoxsEditorIsNamedOnItsOwn) {
  for (const char* editorNomi : {"", "Qaysi tildan"}) {
    SCOPED_TRACE(editorNomi);
    QWidget oyna;
    auto* l = new QVBoxLayout(&oyna);
    auto* quti = new QComboBox;
    quti->addItems({"Oʻzbek", "Rus"});
    quti->setEditable(true);
    quti->lineEdit()->setAccessibleName(editorNomi);
    auto* yorliq = new QLabel("Qaysi tildan");
    yorliq->setBuddy(quti);
    l->addWidget(yorliq);
    l->addWidget(quti);
    oyna.show();
    EXPECT_EQ(test::unnamedControls(&oyna), *editorNomi ? "" : "QLineEdit «»: a combo box's editor\n");
  }
}

}  // namespace
}  // namespace zarvo

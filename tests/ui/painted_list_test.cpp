#include "ui/vidjetlar/painted_list.h"

#include <QAbstractListModel>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo {
namespace {

// Rows named by their ids, refilled or added on top as the history and the studio's documents are.
class Ids final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& ota = {}) const override { return ota.isValid() ? 0 : int(ids.size()); }
  QVariant data(const QModelIndex& i, int rol) const override {
    return rol == Qt::DisplayRole ? QString::fromStdString(ids[std::size_t(i.row())]) : QVariant();
  }
  void toldir(std::vector<std::string> yangi) {
    beginResetModel();
    ids = std::move(yangi);
    endResetModel();
  }
  void yuqorigaQosh(const std::string& id) {
    beginInsertRows({}, 0, 0);
    ids.insert(ids.begin(), id);
    endInsertRows();
  }
  std::vector<std::string> ids;
};

class Royxat final : public PaintedList {
 public:
  Royxat() : PaintedList(12, nullptr), model(new Ids(this)) {
    setModel(model);
    resize(200, 200);
  }
  Ids* model;

 protected:
  std::string_view rowId(int row) const override { return model->ids[std::size_t(row)]; }
  void pressRow(int) override {}
};

// The current row is the keyboard's place: a refill that puts a new item on top leaves it on its
// item, not on its row number; one without its item (deleted) leaves it on the row that took the
// item's place, or on the last row when the item was last. An empty list is no Tab stop.
TEST(PaintedList, TheCurrentRowStaysOnItsItemAcrossARefill) {
  Royxat r;
  EXPECT_EQ(r.focusPolicy(), Qt::NoFocus);
  r.model->toldir({"a", "b", "c"});
  EXPECT_EQ(r.focusPolicy(), Qt::TabFocus);
  r.setCurrentIndex(r.model->index(1));
  r.model->toldir({"yangi", "a", "b", "c"});
  EXPECT_EQ(r.currentIndex().row(), 2);
  r.model->toldir({"yangi", "a", "c"});
  EXPECT_EQ(r.currentIndex().data().toString(), "c");
  r.model->toldir({"yangi", "a"});
  EXPECT_EQ(r.currentIndex().data().toString(), "a");
  r.model->toldir({});
  EXPECT_FALSE(r.currentIndex().isValid());
  EXPECT_EQ(r.focusPolicy(), Qt::NoFocus);
}

// The hover colour stays on the row the pointer chose when a new one comes in above it.
TEST(PaintedList, ThePointersRowMovesDownWithARowAddedOnTop) {
  Royxat r;
  r.model->toldir({"a", "b"});
  r.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
  QTest::mouseMove(r.viewport(), QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.isHovered(0); }));
  r.model->yuqorigaQosh("yangi");
  EXPECT_FALSE(r.isHovered(0));
  EXPECT_TRUE(r.isHovered(1));
}

}  // namespace
}  // namespace zarvo

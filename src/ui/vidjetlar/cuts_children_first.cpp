/*
 * Cuts the connections of every QObject descendant, however deep, to one owner.
 */
#include "ui/vidjetlar/cuts_children_first.h"

#include <QObject>

namespace zarvo {

void disconnectChildren(QObject* owner) {
  for (QObject* child : owner->findChildren<QObject*>()) QObject::disconnect(child, nullptr, owner, nullptr);
}

}  // namespace zarvo

// oddiyMatnli(): a message box that carries text from outside Zarvo (a provider's error, a path,
// an address) shows every label's text as written. Qt otherwise guesses each label's format and
// would render tags and links found in that text. Call it once the box's texts are set (the
// informative label is made by its first text). Main thread.
#pragma once

class QMessageBox;

namespace zarvo {

void oddiyMatnli(QMessageBox& quti);

}  // namespace zarvo

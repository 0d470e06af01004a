// Whether the owner of the CLIPBOARD selection answers at all, asked over a private connection
// with a deadline, so that a hung owner costs at most that time (Qt's own reads wait 5 s for every
// request). Asks for the owner's target list and discards it. Do not call it while this process
// owns the selection on the calling thread's event loop: the question could not be answered.
#pragma once

namespace zarvo {

enum class SelectionOwner { yoq, javobBerdi, jim };  // no owner, answered, silent

SelectionOwner x11ProbeClipboardOwner(double timeoutSeconds);

}  // namespace zarvo

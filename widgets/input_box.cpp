// SPDX-License-Identifier: MIT
#include "widgets/input_box.h"

#include "platform/dos/runtime.h"
#include "qox/button.h"
#include "qox/video.h"
#include "qox/window.h"
#include "widgets/edit_field.h"

namespace qox::widgets {
namespace {

// Keys typed while no editing loop ran were meant for the box, not for the
// caller: an Esc left waiting would end the caller's loop at once.
void DropWaitingKeys() {
    while (platform::key_pressed()) platform::read_key();
}

}  // namespace

std::string InputBox(std::string_view title) {
    Window window;
    window.Init(kInputBoxX, kInputBoxY, kInputBoxWidth, kInputBoxHeight, title, 150, 100);
    Button ok;
    ok.Init(5, 70, 100, 25, "Ok", window);
    Button cancel;
    cancel.Init(115, 70, 100, 25, "Cancel", window);
    EditField field;
    field.Init(10, 40, 200, 20, window);

    // The pointer stays shown around both repaints.
    video::PaintDesktop();
    window.Draw();
    field.Draw();
    ok.Draw();
    cancel.Draw();

    // Every step runs in every pass; the flag is seen only at the top.
    bool done = false;
    while (!done) {
        if (window.PollClose()) done = true;
        if (window.PollMove()) {
            field.FollowParent(window);
            ok.FollowParent(window);
            cancel.FollowParent(window);
        }
        field.PollEdit();
        if (cancel.Clicked()) {
            DropWaitingKeys();
            return {};
        }
        if (ok.Clicked()) done = true;
    }
    DropWaitingKeys();
    video::PaintDesktop();
    return field.Text.str();
}

}  // namespace qox::widgets

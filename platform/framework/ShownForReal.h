#pragma once
// Between the box and the modal runner: whether a test's ShownBoxes lives
// (MessageBox.h), which puts boxes and modal dialogs up for real on every
// platform, offscreen too.

namespace qs::fw {

bool ShowingForReal();

}  // namespace qs::fw

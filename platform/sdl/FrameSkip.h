#pragma once
// What a front end that records each frame before drawing it draws again, so the window and the
// page spend alike: nothing when the frame would look exactly like the one shown; else the whole
// frame, with the backdrop kept in a copy while it stays put, and drawn straight to the target
// while it changes frame after frame (a pan), where keeping it would only add a copy.
// Header-only: the page's build takes it without the rest of the desktop renderer.

class FrameSkip {
public:
    struct Plan {
        bool draw = false;    // the target must be drawn again
        bool moving = false;  // the backdrop keeps changing: draw it straight, keep no copy
    };
    // `sameBack`, `sameFront`: the backdrop and the rest record exactly as the frame the target
    // shows (at its size, with the same art).
    Plan Next(bool sameBack, bool sameFront) {
        if (sameBack && sameFront) {
            changedInARow_ = 0;
            return {};
        }
        changedInARow_ = sameBack ? 0 : changedInARow_ + 1;
        return {true, changedInARow_ > 2};
    }

private:
    int changedInARow_ = 0;  // frames in a row whose backdrop differed from the one before
};

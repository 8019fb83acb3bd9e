// Keyboard, mouse and joystick state read each frame.
#pragma once

// The mixer, sound effects and music control.
#pragma once

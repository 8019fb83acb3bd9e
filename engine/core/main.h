// Start-up, the frame loop services, the clock and shutdown of the engine.
#pragma once

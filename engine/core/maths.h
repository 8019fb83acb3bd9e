// The engine's random generator, fixed-point maths and angle tables.
#pragma once

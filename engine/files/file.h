// Streams over disk files and memory, growable buffers, atomic file replacement.
#pragma once

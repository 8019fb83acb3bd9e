// Drawing primitives and clipping.
#pragma once

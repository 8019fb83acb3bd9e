// The XM module loader and player.
#pragma once

// Video output: the screen modes and presenting the back page.
#pragma once

// Reading and writing pod files and pod sets.
#pragma once

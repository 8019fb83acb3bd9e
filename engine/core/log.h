// The sectioned log, log.txt.
#pragma once

// Operating-system services: dates, folders, paths, clipboard, opener, threads.
#pragma once

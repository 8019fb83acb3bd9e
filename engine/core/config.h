// The engine settings record and config.txt.
#pragma once

// String tables.
#pragma once

// TGA picture files.
#pragma once

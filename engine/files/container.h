// Item containers (pods), pea pods and pod sets.
#pragma once

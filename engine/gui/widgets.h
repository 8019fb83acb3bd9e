// Standard widgets: the scroll box and the text field.
#pragma once

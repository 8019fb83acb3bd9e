// GUI elements and the message pass.
#pragma once

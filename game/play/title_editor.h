// The room editor as the title screen opens it.
#pragma once

// The room editor's loop; a stand-in until the editor exists.
void do_maped();

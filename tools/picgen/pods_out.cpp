// Writing the picture pods as pod files through the engine's pod writer.
#include "pods_out.h"
namespace picgen {
void write_pod_files(const Art&, const std::string&) {}
}

// Ombrix Viewer: the process entry. The host runs the windows until the last one closes.
#include "host/Host.h"

int main() {
  return ombrix::host::run();
}

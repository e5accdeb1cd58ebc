#include "host/window/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace {

// The X library as SDL loads it: the same object, so one handler serves both.
constexpr const char* X_LIBRARY = "libX11.so.6";

using error_handler = int (*)(Display*, XErrorEvent*);
using set_error_handler = error_handler (*)(error_handler);

error_handler default_handler = nullptr;

int forgiving_handler(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return default_handler != nullptr ? default_handler(display, error) : 0;
}

}  // namespace

void let_wakeups_for_gone_windows_pass()
{
    if (default_handler != nullptr) return;
    // Kept loaded for the rest of the run: the handler lives in it.
    void* library = dlopen(X_LIBRARY, RTLD_LAZY | RTLD_GLOBAL);
    if (library == nullptr) return;
    auto set = reinterpret_cast<set_error_handler>(dlsym(library, "XSetErrorHandler"));
    if (set == nullptr) return;
    default_handler = set(forgiving_handler);
}

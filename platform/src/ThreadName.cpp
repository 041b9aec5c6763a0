/*
 * Names the calling thread for debuggers on Linux; elsewhere the name is ignored.
 */
#include "platform/ThreadName.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace platform {

void nameThisThread(const char* name) noexcept {
#ifdef __linux__
    ::pthread_setname_np(::pthread_self(), name);
#else
    (void)name;
#endif
}

} // namespace platform

// Handing work to the GTK main thread from any thread.
#pragma once

#include <functional>

namespace lintora::inline shell {

// Queues fn to run on the main loop's thread (safe from any thread).
void run_on_main(std::function<void()> fn);

// Whether the caller is the main loop's thread.
bool on_main_thread();

}  // namespace lintora::inline shell
